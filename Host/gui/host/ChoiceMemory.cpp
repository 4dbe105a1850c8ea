// The remembered choice in QSettings, read back through the settings view.
#include "host/ChoiceMemory.h"

#include <QSettings>
#include <QStringList>
#include <algorithm>

#include "Settings/KeywordSeparator.h"
#include "Settings/SettingsDriver.h"

namespace GuiHost {

namespace {

// The part before the slash becomes a section of the settings file and the rest the entry's name.
// The reading functions look for these same strings, so changing one makes what was kept under it
// count as never remembered.
const QString kFieldsKey = QStringLiteral("Export/Fields");
const QString kHeaderKey = QStringLiteral("Export/Header");
const QString kFormatKey = QStringLiteral("Export/Format");
const QString kKeywordSeparatorKey = QStringLiteral("Export/KeywordSeparator");
const QString kRecordedOnlyKey = QStringLiteral("Export/RecordedOnly");
const QString kSourceKey = QStringLiteral("Source/Kind");
const QString kSourcePlaceKey = QStringLiteral("Source/Place");

// QSettings cannot be copied, so this has to return a freshly built object straight to the caller.
// Each call opens the same user-level store anew, and its pending changes are written out at the
// latest when that object is destroyed.
QSettings store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(kSettingsOrganization),
                     QString::fromLatin1(kSettingsApplication));
}

}  // namespace

void rememberChoice(Settings::SettingsDriver& settings, const Settings::FormatList& formats) {
    QSettings kept = store();
    QStringList keys;
    for (const Settings::Field& field : settings.chosenFields()) keys << QString::fromStdString(field.key);
    kept.setValue(kFieldsKey, keys);
    kept.setValue(kHeaderKey, settings.header());
    // The chosen format is an index into formats, so it is checked against the list's size before
    // use. With no choice, or an index past the end, the format remembered earlier stays in place.
    if (const auto format = settings.chosenFormat(); format && *format < formats.size()) {
        kept.setValue(kFormatKey, QString::fromStdString(formats[*format].extension));
    }
}

void replayChoice(Settings::SettingsDriver& settings, const Settings::FormatList& formats) {
    const QSettings kept = store();
    if (kept.contains(kFieldsKey)) {
        Settings::FieldList fields;
        const Settings::FieldList& offered = settings.availableFields();
        for (const QString& key : kept.value(kFieldsKey).toStringList()) {
            // Walking the kept keys rather than the offered fields preserves the user's order:
            // kept B, X, A with only A and B on offer gives B, A.
            const auto field = std::find_if(offered.begin(), offered.end(),
                                            [&](const Settings::Field& f) { return f.key == key.toStdString(); });
            if (field != offered.end()) fields.push_back(*field);
        }
        // Nothing left of them keeps the plug-in's own choice rather than none. Should the plug-in
        // not take them all, the view shows what it took, which the user sees before exporting.
        if (!fields.empty()) (void)settings.chooseFields(fields);
    }
    // Without the check, a missing entry would read as false and clear a header box the plug-in
    // ticks by itself.
    if (kept.contains(kHeaderKey)) settings.setHeader(kept.value(kHeaderKey).toBool());
    if (kept.contains(kFormatKey)) {
        if (const auto format = Settings::formatNamed(formats, kept.value(kFormatKey).toString().toStdString())) {
            settings.chooseFormat(*format);
        }
    }
}

void rememberRecordedOnly(bool recordedOnly) { store().setValue(kRecordedOnlyKey, recordedOnly); }

bool rememberedRecordedOnly() { return store().value(kRecordedOnlyKey, false).toBool(); }

void rememberKeywordSeparator(const std::string& separator) {
    store().setValue(kKeywordSeparatorKey, QString::fromStdString(separator));
}

std::optional<std::string> rememberedKeywordSeparator() {
    const QSettings kept = store();
    // An absent entry would otherwise read as an empty string, indistinguishable from an empty
    // separator that was really kept.
    if (!kept.contains(kKeywordSeparatorKey)) return std::nullopt;
    std::string separator = kept.value(kKeywordSeparatorKey).toString().toStdString();
    // The file is the user's to edit: what could break an export is not taken.
    if (Settings::keywordSeparatorProblem(separator)) return std::nullopt;
    return separator;
}

void rememberSource(const RememberedSource& source) {
    QSettings kept = store();
    kept.setValue(kSourceKey, source.kind);
    // Written even when empty, so that a place kept for an earlier source does not get paired with
    // the new kind.
    kept.setValue(kSourcePlaceKey, source.place);
}

std::optional<RememberedSource> rememberedSource() {
    const QSettings kept = store();
    // The kind alone decides whether a source was remembered; a missing place reads as empty. The
    // kind is returned as the file has it, so callers must expect words other than the known ones.
    if (!kept.contains(kSourceKey)) return std::nullopt;
    return RememberedSource{kept.value(kSourceKey).toString(), kept.value(kSourcePlaceKey).toString()};
}

}  // namespace GuiHost
