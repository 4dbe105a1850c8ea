// Test backends and the sample library.
#include "LibraryFixture.h"

#include <fstream>

namespace DigikamTest {
namespace {

class SqliteBackend final : public Backend {
public:
    explicit SqliteBackend(std::filesystem::path folder) : mFolder(std::move(folder)) {}
    std::string name() const override { return "Sqlite"; }
    std::unique_ptr<LibraryBuilder> create(const std::string& name) override {
        return std::make_unique<LibraryBuilder>(sqliteWriter(file(name)), Dialect::Sqlite);
    }
    DigikamLibrary::LibraryLocation location(const std::string& name) override {
        return DigikamLibrary::SqliteLocation{file(name)};
    }

private:
    std::filesystem::path file(const std::string& name) const { return mFolder / (name + ".db"); }
    std::filesystem::path mFolder;
};

class ServerBackend final : public Backend {
public:
    ServerBackend(std::string socket, std::string user, std::string password)
        : mSocket(std::move(socket)), mUser(std::move(user)), mPassword(std::move(password)) {}
    std::string name() const override { return "Mariadb"; }
    std::unique_ptr<LibraryBuilder> create(const std::string& name) override {
        return std::make_unique<LibraryBuilder>(serverWriter(mSocket, name), Dialect::Mariadb);
    }
    DigikamLibrary::LibraryLocation location(const std::string& name) override {
        DigikamLibrary::ServerLocation server;
        server.user = mUser;
        server.password = mPassword;
        server.socket = mSocket;
        server.database = name;
        return server;
    }

private:
    std::string mSocket, mUser, mPassword;
};

PhotoSpec photo(std::int64_t album, std::string name) {
    PhotoSpec spec;
    spec.album = album;
    spec.name = std::move(name);
    return spec;
}

}  // namespace

std::unique_ptr<Backend> sqliteBackend(std::filesystem::path folder) {
    return std::make_unique<SqliteBackend>(std::move(folder));
}

std::unique_ptr<Backend> serverBackend(std::string socket, std::string user, std::string password) {
    return std::make_unique<ServerBackend>(std::move(socket), std::move(user), std::move(password));
}

std::string pathIdentifier(const std::filesystem::path& folder) {
    std::string identifier = "volumeid:?path=";
    for (unsigned char c : folder.string()) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        if (c == '/' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.') {
            identifier += static_cast<char>(c);
        } else {
            identifier += '%';
            identifier += kHex[c >> 4];
            identifier += kHex[c & 15];
        }
    }
    return identifier;
}

SampleLibrary fillSampleLibrary(LibraryBuilder& library, const std::filesystem::path& folder) {
    SampleLibrary sample{folder};
    const auto root = library.addRoot("Pictures", pathIdentifier(folder), "/");
    const auto top = library.addAlbum(root, "/");
    const auto year = library.addAlbum(root, "/2024");
    const auto holiday = library.addAlbum(root, "/2024/Holiday");
    const auto beach = library.addAlbum(root, "/2024/Holiday/Beach");
    const auto trip = library.addAlbum(root, "/2024 Trip");
    const auto unicode = library.addAlbum(root, "/Ünïcödé");

    const auto people = library.addTag(0, "People");
    const auto family = library.addTag(people, "Family");
    const auto anna = library.addTag(family, "Anna");
    const auto places = library.addTag(0, "Places");
    const auto paris = library.addTag(places, "Paris");
    const auto tokyo = library.addTag(places, "東京");
    const auto internalParent = library.addTag(0, "_Digikam_Internal_Tags_");
    library.markInternal(internalParent);
    const auto red = library.addTag(internalParent, "Color Label Red");
    library.markInternal(red);

    library.addPhoto(photo(top, "top.jpg"));

    PhotoSpec noInformation = photo(year, "x.png");
    noInformation.withInformation = false;
    library.addPhoto(noInformation);
    PhotoSpec video = photo(year, "clip.mp4");
    video.category = 2;
    library.addPhoto(video);
    PhotoSpec trashed = photo(year, "gone.jpg");
    trashed.status = 3;
    library.addPhoto(trashed);

    PhotoSpec full = photo(holiday, "b.jpg");
    full.rating = std::int64_t{4};
    full.creationDate = "2024-07-14T10:20:30";
    full.digitizationDate = "2024-07-14T10:20:00";
    full.modificationDate = "2024-07-15T08:00:00";
    full.orientation = std::int64_t{6};
    full.width = std::int64_t{4000};
    full.height = std::int64_t{3000};
    full.format = "JPG";
    const auto b = library.addPhoto(full);
    library.addComment(b, 3, "de-DE", "Sonnenuntergang");
    library.addComment(b, 3, "x-default", "Sunset");
    library.addComment(b, 1, "fr-FR", "À la plage");
    library.addComment(b, 1, "x-default", "At the beach");
    library.addComment(b, 2, "x-default", "A headline is neither title nor comment");
    library.tagPhoto(b, family);
    library.tagPhoto(b, paris);
    library.tagPhoto(b, red);

    PhotoSpec bare = photo(holiday, "a.CR2");
    bare.rating = std::int64_t{-1};
    bare.orientation = std::int64_t{8};
    bare.format = "RAW-CR2";
    library.addPhoto(bare);

    PhotoSpec heif = photo(beach, "c.heic");
    heif.rating = std::int64_t{5};
    heif.format = "HEIF";
    heif.creationDate = "2024-07-16T12:00:00";
    library.tagPhoto(library.addPhoto(heif), anna);

    PhotoSpec tripPhoto = photo(trip, "d.jpg");
    tripPhoto.rating = std::int64_t{2};
    tripPhoto.format = "JPG";
    library.tagPhoto(library.addPhoto(tripPhoto), people);

    PhotoSpec unicodePhoto = photo(unicode, "ß.jpg");
    unicodePhoto.format = "JPG";
    const auto u = library.addPhoto(unicodePhoto);
    library.addComment(u, 3, "x-default", "夕日 «soir»");
    library.tagPhoto(u, tokyo);

    std::filesystem::create_directories(folder / "2024/Holiday");
    std::ofstream(folder / "2024/Holiday/b.jpg") << "not read";
    return sample;
}

std::vector<std::string> namesOf(ExportHost::ExportImageSource& source) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < source.imageCount(); ++i)
        names.push_back(std::filesystem::path(*source.imagePathAtIndex(static_cast<std::uint32_t>(i))).filename().string());
    return names;
}

}  // namespace DigikamTest
