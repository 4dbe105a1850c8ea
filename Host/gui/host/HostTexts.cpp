// The host's texts through Foundation's bundles and string tables; Qt's own through its translators.
#include "host/HostTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <string>
#include <system_error>

#include "Foundation/Bundle.h"

namespace GuiHost {

namespace {

// Finds the text bundle relative to the running program, loads it once and looks up the host's
// texts in its one table. hostLanguage searches that bundle for the first user language with a
// table, and installQtTranslations uses the answer for Qt's own texts and number formats. Without
// a bundle, texts show as their keys and the language is "en".
constexpr std::string_view kTable = "Localizable";

// The first call decides for the whole run: a null from a missing bundle is kept too, so later
// calls do not look again.
Foundation::Bundle* textsBundle() {
    static Foundation::Bundle* const bundle = [] () -> Foundation::Bundle* {
        const auto path = textsBundlePath();
        return path ? Foundation::Bundle::load(*path) : nullptr;
    }();
    return bundle;
}

}  // namespace

std::optional<std::filesystem::path> textsBundlePath() {
    std::error_code failure;
    // The link leads to the program file itself, so neither the working directory nor a symlink
    // used to start it changes where the bundle is sought.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failure);
    if (failure) return std::nullopt;
    // Folds the ".." textually: /usr/bin with ../share/x becomes /usr/share/x.
    const std::filesystem::path bundle = (program.parent_path() / GLEANERY_GUI_TEXTS_FROM_BIN).lexically_normal();
    if (!std::filesystem::is_directory(bundle, failure)) return std::nullopt;
    return bundle;
}

QString hostText(std::string_view key) {
    Foundation::Bundle* bundle = textsBundle();
    // A string_view need not end in a null character, so the length goes along.
    if (bundle == nullptr) return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    return QString::fromStdString(bundle->localizedStringForKey(key, "", kTable));
}

QString hostLanguage() {
    if (Foundation::Bundle* bundle = textsBundle()) {
        // The same choice the bundle makes for each text: the first language that has the table.
        for (const std::string& language : Foundation::userLanguages()) {
            std::error_code failure;
            // For "de" this is de.lproj/Localizable.strings in the bundle's resource folder.
            const auto table = bundle->resourcePath() / (language + ".lproj") / (std::string(kTable) + ".strings");
            if (std::filesystem::is_regular_file(table, failure)) return QString::fromStdString(language);
        }
    }
    return QStringLiteral("en");
}

QTranslator* installQtTranslations(QCoreApplication& application) {
    const QString language = hostLanguage();
    // Set before the return for English, so that numbers follow the host's language there too, not
    // the system's locale.
    QLocale::setDefault(QLocale(language));
    if (language == QLatin1String("en")) return nullptr;
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

}  // namespace GuiHost
