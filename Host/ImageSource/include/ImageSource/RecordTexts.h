// RecordTexts: a photo record's texts made fit for every export format, whichever source filled them.
#pragma once

#include <string>

#include "ImageSource/PhotoRecord.h"

namespace ImageSource {

/// Makes the record's title, comments and keywords valid UTF-8 holding only characters XML 1.0 can
/// carry: each ill-formed sequence and each other character (C0 controls but tab, LF and CR; U+FFFE,
/// U+FFFF) becomes U+FFFD. The path keeps its bytes. Answers what the source warns once of such a
/// photo, as "<path>: <that>", or empty when nothing was replaced.
std::string makeTextsXmlSafe(PhotoRecord& photo);

}  // namespace ImageSource
