// Photos for the photo-source tests, made on the spot with ImageMagick and the exiv2 command line.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/FileManager.h"
#include "Foundation/Value.h"
#include "PhotoFolder/PhotoFolderSource.h"

namespace PhotoTest {

using PhotoFolder::PhotoFolderSource;

/// The zone every test runs in: UTC+03:30, no summer time (set before any test starts).
constexpr int kLocalOffsetMinutes = 210;

enum class Kind { Jpeg, Png, Tiff };

/// Writes a plain photo of that kind and size (no metadata) at path.
void makePhoto(const std::filesystem::path& path, Kind kind, int width = 64, int height = 48);

/// Applies exiv2 modify commands ("set Xmp.dc.title Lake", one per line) to the file; fails the
/// current test when exiv2 does.
void applyMetadata(const std::filesystem::path& path, const std::vector<std::string>& commands);

/// An XMP sidecar file holding the given RDF properties (already in XML, e.g. "<dc:title>…</dc:title>").
void writeSidecar(const std::filesystem::path& path, const std::string& properties);

/// Sets the file's modification time.
void setModified(const std::filesystem::path& path, Foundation::Date when);

/// An instant given as a civil time at an offset east of UTC.
Foundation::Date at(int year, int month, int day, int hour, int minute, int second, int offsetMinutes,
                    int microsecond = 0);

/// Date as "YYYY-MM-DDTHH:MM:SS[.ffffff]Z", for messages and comparisons.
std::string utc(Foundation::Date date);

/// Every answer the source gives for one photo, as text, and its warnings.
struct Answers {
    std::string path, title, date, tiff, size, keywords, comments, rating, rotation, format;
    bool operator==(const Answers&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Answers& answers);

/// The answers for index; the tiff properties as "none" or "Modified=…;Imported=…" (each "-" when
/// missing), keywords joined by "|", the size as "WxH", the format as its extension.
Answers answersFor(PhotoFolderSource& source, std::uint32_t index);

/// A source over paths with a warning collector; fails the test when it cannot be opened.
struct OpenedSource {
    std::unique_ptr<PhotoFolderSource> source;
    std::vector<std::string> warnings;
    /// Every photo's answers, in index order (warnings come in as they are asked).
    std::vector<Answers> readAll();
};
std::unique_ptr<OpenedSource> openSource(const std::vector<std::filesystem::path>& paths, unsigned workers,
                                         std::function<void(const std::string&)> beforeRead = {});
/// The same with every option given (its warn is replaced by the collector), and paths listed after them.
std::unique_ptr<OpenedSource> openSource(const std::vector<std::filesystem::path>& paths,
                                         PhotoFolderSource::Options options,
                                         const std::vector<std::filesystem::path>& listed = {});

/// A file manager that refuses to read the paths it is given; installed while it lives.
class RefusingFileManager : public Foundation::FileManager {
public:
    explicit RefusingFileManager(std::vector<std::string> refused);
    ~RefusingFileManager() override;
    bool isReadableFileAtPath(const std::filesystem::path& path) const override;

private:
    std::vector<std::string> mRefused;
    Foundation::FileManager* mPrevious;
};

}  // namespace PhotoTest
