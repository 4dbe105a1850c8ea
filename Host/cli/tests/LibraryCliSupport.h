// What the digiKam library tests of gleanery share: the library they export, the program run in a
// shell, and the independent readers of its files.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "LibraryWriter.h"

namespace LibraryCli {

/// One photo of the test library as an export shows it.
struct ExpectedPhoto {
    std::string album;  ///< as digiKam stores it: "/", "/2024/Holiday"
    std::string name;
    std::string title;
    int rating = 0;
    std::vector<std::string> keywords;  ///< in byte order, as the source answers them
    std::string created;                ///< the creation date as digiKam stores it (local time), or none
};

/// The photos fillLibrary writes, in the library's order.
const std::vector<ExpectedPhoto>& expectedPhotos();

/// Fills library with one collection at folder, the albums "/", "/2023", "/2024" and "/2024/Holiday", the
/// tags People, People/Anna, Places and Places/Paris (and an internal tag), and the photos of expectedPhotos.
void fillLibrary(DigikamTest::LibraryBuilder& library, const std::filesystem::path& folder);

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

/// The built gleanery, from GLEANERY_BUILD_DIR.
std::string programPath();

/// The shell words that run gleanery with args, in English, with home as its home folder; prefix goes
/// before them (variable settings).
std::string gleanery(const std::vector<std::string>& args, const std::filesystem::path& home,
                     const std::string& prefix = "");

/// Runs a bash command line in folder, capturing standard output and error.
Outcome shell(const std::filesystem::path& folder, const std::string& command);

/// What the reader of kind (csv, txt, html, plist, json) makes of file: {"rows": [[cell, …], …]}, a
/// property list's and JSON's rows each record's values in document order, with "keys" beside them.
/// Fails the test when the reader does.
nlohmann::json read(const std::filesystem::path& folder, const std::string& kind, const std::filesystem::path& file);

/// The cells of column index in rows, from row from on.
std::vector<std::string> column(const nlohmann::json& rows, std::size_t index, std::size_t from = 1);

}  // namespace LibraryCli
