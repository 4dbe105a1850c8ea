// The tables Shotwell makes in a new library, as its database code (src/db/*.vala) creates them.
#pragma once

#include <string>
#include <vector>

namespace ShotwellTest {

/// The schema version Shotwell 0.22 to 0.30 (Debian 12 ships 0.30.17) records in VersionTable.
inline constexpr int kShotwell030SchemaVersion = 20;

/// The statements that make VersionTable, PhotoTable, EventTable, TagTable and VideoTable with their
/// event indexes, column for column as Shotwell 0.30 creates them; without VideoTable when withVideos
/// is false (Shotwell makes it on first start; a library can lack it).
std::vector<std::string> creationStatements(bool withVideos = true);

/// The columns that the upgrades from fromVersion to toVersion add to the tables above (21: PhotoTable's
/// GPS columns; the other upgrades up to 24 change none of them), so that a fixture of a newer version
/// has its tables as Shotwell leaves them.
std::vector<std::string> upgradeStatements(int fromVersion, int toVersion);

}  // namespace ShotwellTest
