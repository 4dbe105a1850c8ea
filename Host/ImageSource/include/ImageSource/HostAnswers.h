// HostAnswers: what the host answers where a photo records nothing, and how it gives a path that is
// not UTF-8 to a format that holds only text.
#pragma once

#include <functional>
#include <string>

namespace ImageSource {

/// How an image source answers the plug-in, chosen by the front end for each export.
struct HostAnswers {
    /// Only what the photo or its library records: an empty title rather than the file name, no date
    /// rather than the file's times, and a TIFF properties map for every photo, so that Modified and
    /// Archived hold recorded dates alone. Otherwise the host fills in as a photo application does.
    bool recordedOnly = false;
    /// A path that is not UTF-8 is answered as text, each byte that begins no UTF-8 sequence read as
    /// Latin-1 (as the title from its name is), with one warning a photo: for formats that hold only
    /// characters. Otherwise paths keep their bytes, so that they still name their files.
    bool pathsAsText = false;
    /// Where those warnings go, one line "<path>: <reason>" each; empty means Foundation::Log.
    std::function<void(const std::string&)> warn = nullptr;
};

}  // namespace ImageSource
