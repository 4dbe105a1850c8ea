// The Shotwell library of the dialog's tests, made with Shotwell's table statements.
#include <string>
#include <vector>

#include "LibraryFixtures.h"
#include "LibraryWriter.h"

namespace GuiTests {

namespace fs = std::filesystem;

fs::path makeShotwell(const fs::path& folder, const fs::path& pictures) {
    const fs::path path = folder / "photo.db";
    ShotwellTest::LibraryWriter library(path);
    const auto holiday = library.addEvent(std::string("Holiday"));
    const auto home = library.addEvent(std::string("Home"));
    struct Photo {
        const char* name;
        std::int64_t event;
        std::int64_t rating;
    };
    std::vector<std::int64_t> ids;
    std::int64_t exposure = 1704100000;  // January 2024, in the order listed
    for (const Photo& photo : {Photo{"sea.jpg", holiday, 5}, Photo{"sun.jpg", holiday, 2},
                               Photo{"cat.jpg", home, -1}, Photo{"dog.jpg", home, 3}}) {
        ShotwellTest::PhotoSpec spec;
        spec.filename = (pictures / photo.name).string();
        spec.eventId = photo.event;
        spec.rating = photo.rating;
        spec.exposureTime = exposure += 3600;
        spec.title = fs::path(photo.name).stem().string();
        ids.push_back(library.addPhoto(spec));
    }
    // Shotwell lists a photo at every level of its tag: sea and cat are in places, sea in Europe too.
    library.addTag("/places", ShotwellTest::LibraryWriter::photoIdList({ids[0], ids[2]}));
    library.addTag("/places/Europe", ShotwellTest::LibraryWriter::photoIdList({ids[0]}));
    library.addTag("pets", ShotwellTest::LibraryWriter::photoIdList({ids[2]}));
    return path;
}

}  // namespace GuiTests
