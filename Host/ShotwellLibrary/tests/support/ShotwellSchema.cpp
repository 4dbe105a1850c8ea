// Shotwell's tables, column for column as its database code creates them (0.30; newer columns by the
// version that added them).
#include "ShotwellSchema.h"

namespace ShotwellTest {

// Supplies the SQL text for a test library's tables and runs none of it. One function gives the
// base tables and indexes, the other the columns that a newer schema version adds to them. The
// caller runs the lists in order, creation first, since an index or an added column needs its
// table to exist.
std::vector<std::string> creationStatements(bool withVideos) {
    // Commas separate the statements, while neighbouring literals join into one. Each continued
    // piece therefore starts with a space, and a comma lost between two statements would fuse
    // them.
    std::vector<std::string> statements = {
        "CREATE TABLE IF NOT EXISTS VersionTable (id INTEGER PRIMARY KEY, schema_version INTEGER,"
        " app_version TEXT, user_data TEXT NULL)",
        "CREATE TABLE IF NOT EXISTS PhotoTable (id INTEGER PRIMARY KEY, filename TEXT UNIQUE NOT NULL,"
        " width INTEGER, height INTEGER, filesize INTEGER, timestamp INTEGER, exposure_time INTEGER,"
        " orientation INTEGER, original_orientation INTEGER, import_id INTEGER, event_id INTEGER,"
        " transformations TEXT, md5 TEXT, thumbnail_md5 TEXT, exif_md5 TEXT, time_created INTEGER,"
        " flags INTEGER DEFAULT 0, rating INTEGER DEFAULT 0, file_format INTEGER DEFAULT 0, title TEXT,"
        " backlinks TEXT, time_reimported INTEGER, editable_id INTEGER DEFAULT -1,"
        " metadata_dirty INTEGER DEFAULT 0, developer TEXT, develop_shotwell_id INTEGER DEFAULT -1,"
        " develop_camera_id INTEGER DEFAULT -1, develop_embedded_id INTEGER DEFAULT -1, comment TEXT)",
        "CREATE INDEX IF NOT EXISTS PhotoEventIDIndex ON PhotoTable (event_id)",
        "CREATE TABLE IF NOT EXISTS EventTable (id INTEGER PRIMARY KEY, name TEXT, primary_photo_id INTEGER,"
        " time_created INTEGER, primary_source_id TEXT, comment TEXT)",
        "CREATE TABLE IF NOT EXISTS TagTable (id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL,"
        " photo_id_list TEXT, time_created INTEGER)",
    };
    // The table and its index are added together, as the index cannot be made without the table.
    if (withVideos) {
        statements.push_back(
            "CREATE TABLE IF NOT EXISTS VideoTable (id INTEGER PRIMARY KEY, filename TEXT UNIQUE NOT NULL,"
            " width INTEGER, height INTEGER, clip_duration REAL, is_interpretable INTEGER, filesize INTEGER,"
            " timestamp INTEGER, exposure_time INTEGER, import_id INTEGER, event_id INTEGER, md5 TEXT,"
            " time_created INTEGER, rating INTEGER DEFAULT 0, title TEXT, backlinks TEXT,"
            " time_reimported INTEGER, flags INTEGER DEFAULT 0, comment TEXT)");
        statements.push_back("CREATE INDEX IF NOT EXISTS VideoEventIDIndex ON VideoTable (event_id)");
    }
    return statements;
}

std::vector<std::string> upgradeStatements(int fromVersion, int toVersion) {
    std::vector<std::string> statements;
    // True only when the upgrade crosses version 21: 20 to 24 adds the columns, 20 to 20 and 21 to
    // 24 add nothing. Adding a column that is already there would be an SQL error.
    if (fromVersion < 21 && toVersion >= 21) {
        // A row that names none of these columns reads has_gps as -1 and both coordinates as NULL.
        statements.push_back("ALTER TABLE PhotoTable ADD COLUMN has_gps INTEGER DEFAULT -1");
        statements.push_back("ALTER TABLE PhotoTable ADD COLUMN gps_lat REAL");
        statements.push_back("ALTER TABLE PhotoTable ADD COLUMN gps_lon REAL");
    }
    return statements;
}

}  // namespace ShotwellTest
