// The schema of darktable 4.2's two files, table by table, as its database code creates a new library:
// library.db at version 37 (36's tables and the index on meta_data values that 37 added), data.db at 9.
#include "DarktableSchema.h"

namespace DarktableTest {

// Supplies the SQL that turns two empty SQLite files into a darktable library, one list for each
// file. LibraryBuilder runs both lists when it is constructed and afterwards writes the version
// rows, which need the db_info table made here. Order within a list matters: a table must precede
// its indexes, or CREATE INDEX fails. The statements have no IF NOT EXISTS, so a list can run only
// once on a database; a second run stops at db_info. Each list is built on the first call and
// shared by later ones.
const std::vector<std::string>& libraryStatements() {
    // Adjacent literals join into one string, so a comma outside the quotes ends a statement and a
    // continuation needs its leading space; a dropped comma would silently fuse two statements. In
    // images, group_id refers to the same table, so a row may name itself as its group. The -1
    // timestamp defaults apply only to columns an INSERT leaves out: addImage names the import and
    // change times, so only its export and print times fall back to -1. The key of tagged_images
    // rejects tagging one image twice with the same tag.
    static const std::vector<std::string> statements = {
        "CREATE TABLE db_info (key VARCHAR PRIMARY KEY, value VARCHAR)",
        "CREATE TABLE film_rolls (id INTEGER PRIMARY KEY, access_timestamp INTEGER, folder VARCHAR(1024) NOT NULL)",
        "CREATE INDEX film_rolls_folder_index ON film_rolls (folder)",
        "CREATE TABLE images ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT, group_id INTEGER, film_id INTEGER, width INTEGER, height INTEGER,"
        " filename VARCHAR, maker VARCHAR, model VARCHAR, lens VARCHAR, exposure REAL, aperture REAL, iso REAL,"
        " focal_length REAL, focus_distance REAL, datetime_taken INTEGER, flags INTEGER, output_width INTEGER,"
        " output_height INTEGER, crop REAL, raw_parameters INTEGER, raw_denoise_threshold REAL,"
        " raw_auto_bright_threshold REAL, raw_black INTEGER, raw_maximum INTEGER, license VARCHAR, sha1sum CHAR(40),"
        " orientation INTEGER, histogram BLOB, lightmap BLOB, longitude REAL, latitude REAL, altitude REAL,"
        " color_matrix BLOB, colorspace INTEGER, version INTEGER, max_version INTEGER, write_timestamp INTEGER,"
        " history_end INTEGER, position INTEGER, aspect_ratio REAL, exposure_bias REAL,"
        " import_timestamp INTEGER DEFAULT -1, change_timestamp INTEGER DEFAULT -1,"
        " export_timestamp INTEGER DEFAULT -1, print_timestamp INTEGER DEFAULT -1,"
        " FOREIGN KEY(film_id) REFERENCES film_rolls(id) ON DELETE CASCADE ON UPDATE CASCADE,"
        " FOREIGN KEY(group_id) REFERENCES images(id) ON DELETE RESTRICT ON UPDATE CASCADE)",
        "CREATE INDEX images_group_id_index ON images (group_id, id)",
        "CREATE INDEX images_film_id_index ON images (film_id, filename)",
        "CREATE INDEX images_filename_index ON images (filename, version)",
        "CREATE INDEX image_position_index ON images (position)",
        "CREATE INDEX images_datetime_taken_nc ON images (datetime_taken)",
        "CREATE INDEX images_latlong_index ON images (latitude DESC, longitude DESC)",
        "CREATE TABLE selected_images (imgid INTEGER PRIMARY KEY)",
        "CREATE TABLE history (imgid INTEGER, num INTEGER, module INTEGER, operation VARCHAR(256), op_params BLOB,"
        " enabled INTEGER, blendop_params BLOB, blendop_version INTEGER, multi_priority INTEGER, multi_name VARCHAR(256),"
        " FOREIGN KEY(imgid) REFERENCES images(id) ON UPDATE CASCADE ON DELETE CASCADE)",
        "CREATE INDEX history_imgid_op_index ON history (imgid, operation)",
        "CREATE INDEX history_imgid_num_index ON history (imgid, num DESC)",
        "CREATE TABLE masks_history (imgid INTEGER, num INTEGER, formid INTEGER, form INTEGER, name VARCHAR(256),"
        " version INTEGER, points BLOB, points_count INTEGER, source BLOB,"
        " FOREIGN KEY(imgid) REFERENCES images(id) ON UPDATE CASCADE ON DELETE CASCADE)",
        "CREATE INDEX masks_history_imgid_index ON masks_history (imgid, num)",
        "CREATE TABLE tagged_images (imgid INTEGER, tagid INTEGER, position INTEGER, PRIMARY KEY (imgid, tagid),"
        " FOREIGN KEY(imgid) REFERENCES images(id) ON UPDATE CASCADE ON DELETE CASCADE)",
        "CREATE INDEX tagged_images_tagid_index ON tagged_images (tagid)",
        "CREATE INDEX tagged_images_position_index ON tagged_images (position)",
        "CREATE TABLE color_labels (imgid INTEGER, color INTEGER)",
        "CREATE UNIQUE INDEX color_labels_idx ON color_labels (imgid, color)",
        "CREATE TABLE meta_data (id INTEGER, key INTEGER, value VARCHAR)",
        "CREATE UNIQUE INDEX metadata_index ON meta_data (id, key, value)",
        "CREATE INDEX metadata_index_key ON meta_data (key)",
        "CREATE INDEX metadata_index_value ON meta_data (value)",
        "CREATE TABLE module_order (imgid INTEGER PRIMARY KEY, version INTEGER, iop_list VARCHAR)",
        "CREATE TABLE history_hash (imgid INTEGER PRIMARY KEY, basic_hash BLOB, auto_hash BLOB, current_hash BLOB,"
        " mipmap_hash BLOB, FOREIGN KEY(imgid) REFERENCES images(id) ON UPDATE CASCADE ON DELETE CASCADE)",
    };
    // The static outlives the call, so the reference stays valid until the program exits and
    // callers need no copy.
    return statements;
}

// Tags live in this file while tagged_images lives in the other. SQLite foreign keys cannot cross
// database files, so nothing in the schema ties a tagid to an existing tag.
const std::vector<std::string>& dataStatements() {
    // The unique index on tags makes a second tag of the same name fail; with SQLite's default
    // comparison, "Places" and "places" are still two names. Presets are unique by name, operation
    // and op_version together, so one name may serve several operations.
    static const std::vector<std::string> statements = {
        "CREATE TABLE db_info (key VARCHAR PRIMARY KEY, value VARCHAR)",
        "CREATE TABLE tags (id INTEGER PRIMARY KEY, name VARCHAR, synonyms VARCHAR, flags INTEGER)",
        "CREATE UNIQUE INDEX tags_name_idx ON tags (name)",
        "CREATE TABLE styles (id INTEGER PRIMARY KEY, name VARCHAR, description VARCHAR, iop_list VARCHAR)",
        "CREATE INDEX styles_name_index ON styles (name)",
        "CREATE TABLE style_items (styleid INTEGER, num INTEGER, module INTEGER, operation VARCHAR(256),"
        " op_params BLOB, enabled INTEGER, blendop_params BLOB, blendop_version INTEGER, multi_priority INTEGER,"
        " multi_name VARCHAR(256))",
        "CREATE INDEX style_items_styleid_index ON style_items (styleid)",
        "CREATE TABLE presets (name VARCHAR, description VARCHAR, operation VARCHAR, op_version INTEGER,"
        " op_params BLOB, enabled INTEGER, blendop_params BLOB, blendop_version INTEGER, multi_priority INTEGER,"
        " multi_name VARCHAR(256), model VARCHAR, maker VARCHAR, lens VARCHAR, iso_min REAL, iso_max REAL,"
        " exposure_min REAL, exposure_max REAL, aperture_min REAL, aperture_max REAL, focal_length_min REAL,"
        " focal_length_max REAL, writeprotect INTEGER, autoapply INTEGER, filter INTEGER, def INTEGER, format INTEGER)",
        "CREATE UNIQUE INDEX presets_idx ON presets (name, operation, op_version)",
        "CREATE TABLE locations (tagid INTEGER PRIMARY KEY, type INTEGER, longitude REAL, latitude REAL,"
        " delta1 REAL, delta2 REAL, ratio FLOAT, polygons BLOB, FOREIGN KEY(tagid) REFERENCES tags(id))",
    };
    return statements;
}

}  // namespace DarktableTest
