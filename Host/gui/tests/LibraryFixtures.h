// The Shotwell and darktable libraries the dialog's tests read: the same four photos in each, titled by
// their file name's stem. Albums Holiday (sea.jpg rated 5, sun.jpg 2) and Home (cat.jpg rejected, dog.jpg
// 3); sea is tagged places/Europe (darktable: places|Europe) and the cat alone pets. Each is made in a
// file of its own, since every application's test writer is named LibraryWriter.h.
#pragma once

#include <filesystem>

namespace GuiTests {

/// Makes the Shotwell library photo.db in folder, its photos said to lie in pictures; answers its path.
std::filesystem::path makeShotwell(const std::filesystem::path& folder, const std::filesystem::path& pictures);
/// Makes library.db and data.db in folder, darktable's film rolls below pictures; answers library.db's path.
std::filesystem::path makeDarktable(const std::filesystem::path& folder, const std::filesystem::path& pictures);

}  // namespace GuiTests
