// The darktable library of the dialog's tests, made from darktable's schema.
#include <string>
#include <vector>

#include "LibraryFixtures.h"
#include "LibraryWriter.h"

namespace GuiTests {

namespace fs = std::filesystem;

// Adds the film rolls and tags first, since the photos refer to them by the ids these calls
// return. Each roll gets two photos.
fs::path makeDarktable(const fs::path& folder, const fs::path& pictures) {
    DarktableTest::LibraryBuilder library(folder);
    const auto holiday = library.addFilmRoll((pictures / "Holiday").string());
    const auto home = library.addFilmRoll((pictures / "Home").string());
    // The parts share no bits, so OR adds them up: sea.jpg gets 1056 | 5 = 1061, cat.jpg 1056 | 8
    // | 1 = 1065.
    constexpr std::int64_t kLdr = 1024 | 32, kRejected = 8, kTitle = 2;
    const auto europe = library.addTag("places|Europe");
    const auto pets = library.addTag("pets");
    // The id is dropped: this tag is in the library but is attached to no photo here.
    library.addTag("darktable|format|jpg");
    struct Photo {
        const char* name;
        std::int64_t roll;
        std::int64_t flags;
        std::vector<std::int64_t> tags;
    };
    for (const Photo& photo : {Photo{"sea.jpg", holiday, kLdr | 5, {europe}}, Photo{"sun.jpg", holiday, kLdr | 2, {}},
                               Photo{"cat.jpg", home, kLdr | kRejected | 1, {pets}}, Photo{"dog.jpg", home, kLdr | 3, {}}}) {
        DarktableTest::ImageSpec spec;
        spec.filmRoll = photo.roll;
        spec.filename = photo.name;
        spec.flags = photo.flags;
        const auto id = library.addImage(spec);
        // The title is the stem, "sea" for sea.jpg.
        library.setMetadata(id, kTitle, fs::path(photo.name).stem().string());
        for (const auto tag : photo.tags) library.tagImage(id, tag);
    }
    return library.libraryPath();
}

}  // namespace GuiTests
