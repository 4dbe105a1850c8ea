// darktable's schema for a new library, as darktable 4.2 creates its two files (src/common/database.c).
#pragma once

#include <string>
#include <vector>

namespace DarktableTest {

/// The schema versions darktable 4.2 writes into db_info.
inline constexpr int kLibraryVersion = 37;
inline constexpr int kDataVersion = 9;

/// The tables and indexes of a new library.db at kLibraryVersion, db_info without its version row.
const std::vector<std::string>& libraryStatements();
/// The same of a new data.db at kDataVersion.
const std::vector<std::string>& dataStatements();

}  // namespace DarktableTest
