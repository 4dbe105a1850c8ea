// The sample library the behaviour tests read, and what they read it with.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ExportHost/ExportImageSource.h"
#include "Foundation/Value.h"
#include "LibraryWriter.h"

namespace ShotwellTest {

/// The instant of a UTC civil time.
Foundation::Date utc(int year, int month, int day, int hour, int minute, int second);
/// The same as Unix seconds, as Shotwell stores times.
std::int64_t unixSeconds(int year, int month, int day, int hour, int minute, int second);

/// Fills a library with photos under folder (none of them on disk):
///   event "Mai-Ausflug"   paris.jpg (every field), zurich.jpg (no title, comment or import id)
///   unnamed event         lake.CR2 (raw, rated 5, exposed 2023-08-14 06:12:30 in Berlin)
///   unnamed event         midnight.heic (HEIF, exposed 2024-05-01 00:30 in Berlin, 2024-04-30 in UTC)
///   unnamed event         gone.jpg (in the trash, tagged): the event is not shown
///   unnamed event         clip.mp4 (a video, tagged, exposed 2022-12-24): shown, with no photos
///   event "Mai-Ausflug"   later.jpg (a second event of that name, rated 2, flagged)
///   unnamed event         undated.png (no exposure time): "Event 7"
///   no event              rejected.tif (rated -1), nothing.bmp (event 99, which does not exist; no values)
/// Tags: /places, /places/Europe, /places/Europe/France, /places/Europe/Zürich, /people, /people/Anna,
/// /teams, /teams/Europe (each level listing its photos, as Shotwell does), Urlaub (paris, gone and the
/// video), Zürich (lake), legacy (lake by a decimal id), empty (no list), sunset and /sunset (lake,
/// midnight: one tag), family (rejected).
void fillSampleLibrary(LibraryWriter& library, const std::filesystem::path& folder);

/// The file names of a source's photos, in index order.
std::vector<std::string> namesOf(ExportHost::ExportImageSource& source);

}  // namespace ShotwellTest
