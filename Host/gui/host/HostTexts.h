// The host's own texts: the string tables of the bundle beside the program, and Qt's translations.
#pragma once

#include <QString>
#include <filesystem>
#include <optional>
#include <string_view>

class QCoreApplication;
class QTranslator;

namespace Foundation {
class Bundle;
}

namespace GuiHost {

/// Where the host's texts are: with the default layout <program dir>/../share/gleanery/gleanery-gui.bundle,
/// in the build tree as installed. None, when it is not there.
std::optional<std::filesystem::path> textsBundlePath();

/// The host's text for key in the user's language (as the plug-in chooses its own, falling back to
/// English); the key itself when the bundle or the key is missing.
QString hostText(std::string_view key);

/// The language of the host's texts now: the first of the user's languages the bundle has a table
/// for, else "en".
QString hostLanguage();

/// Makes Qt speak the host's language: its own dialogs' texts from qtbase_<language> in Qt's
/// translations folder, and numbers in that language's way. Answers the installed translator
/// (the application owns it), or none when Qt has none for the language (English needs none).
QTranslator* installQtTranslations(QCoreApplication& application);

}  // namespace GuiHost
