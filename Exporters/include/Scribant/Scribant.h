// Scribant: the abstract record exporter, its formats, and access to the library's own bundle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Foundation/ByteBuffer.h"
#include "Foundation/TextEncoding.h"
#include "Foundation/Value.h"

namespace Foundation {
class Bundle;
}

/// Marks a class or function of the library as part of its programming interface; everything else
/// stays hidden in the shared object.
#define SCRIBANT_EXPORT __attribute__((visibility("default")))

/// Turns a Record list into the bytes of one file format. Built once, then only read: any number of
/// exports may run one after the other, and none keeps state.
///
/// Build one of CSVScribant, TabScribant, XHTMLScribant, PlistScribant or JSONScribant and call
/// ExportRecords(records, Foundation::kUTF8StringEncoding, false); the bytes are the whole file. Each
/// Record becomes one line, row or object, its values in the Record's order. No exporter writes a
/// header row of its own: a first Record whose values are the labels is one (delimited text and the
/// XHTML table write values only; JSON and the property list carry the keys and need none). Dates are
/// RFC 3339 text in the process's local time zone with its offset ("2024-05-01T18:05:00+02:00"),
/// except in the property list, which writes them in UTC to the whole second.
class SCRIBANT_EXPORT Scribant {
public:
    /// The written formats; the values are fixed (menu tags and look-up keys of the plug-in).
    enum Format : std::uint32_t {
        kFormatCSV = 0,
        kFormatPlist = 1,
        kFormatTab = 2,
        kFormatXHTML = 3,
        kFormatJSON = 4,
    };

    /// The identifier of the library's own bundle (a build setting of the library).
    static const std::string mBundleIdentifier;

    Scribant(const Scribant&) = delete;
    Scribant& operator=(const Scribant&) = delete;
    virtual ~Scribant();

    /// The file name extension, without a dot; valid as long as the exporter.
    virtual const std::string& GetExtension() const;
    /// The format's name for users, fixed when the exporter was built; none when the library's
    /// bundle could not be found then.
    virtual const std::optional<std::string>& GetDescription() const;
    virtual Format GetFormat() const;
    /// The whole content of the output file, or none when it cannot be built. records is only read.
    /// encoding is a string-encoding code: Foundation::kUTF8StringEncoding (4), kASCIIStringEncoding
    /// (1) or kISOLatin1StringEncoding (5); another code gives none, but for the property list, which
    /// is UTF-8 whatever is asked. flag is read by no exporter: pass false.
    [[nodiscard]] virtual std::optional<Foundation::ByteBuffer> ExportRecords(const Foundation::RecordList& records,
                                                                              Foundation::StringEncoding encoding,
                                                                              bool flag) const = 0;

    /// The loaded bundle whose identifier is mBundleIdentifier, looked up anew at every call; none
    /// when no loaded bundle has it.
    static Foundation::Bundle* GetBundle();
    /// The library bundle's text for key in the string table called table (default value: the empty
    /// text); none when the bundle is not found.
    static std::optional<std::string> GetLocalizedStringForKey(const std::string& key, const std::string& table);
    /// The same in the bundle's default string table.
    static std::optional<std::string> GetLocalizedStringForKey(const std::string& key);

protected:
    Scribant(std::string extension, std::optional<std::string> description, Format format);

private:
    const std::string mExtension;
    const std::optional<std::string> mDescription;
    const Format mFormat;
};
