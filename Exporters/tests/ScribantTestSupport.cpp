// Helpers for the exporter tests.
#include "ScribantTestSupport.h"

#include <stdexcept>

#include "Scribant/Scribant.h"

namespace scribant::test {

// Gives export results a printable form and lets tests unload, replace or copy the library's
// bundle. The swap notes the real bundle's path before unloading it, because its destructor needs
// that path to load it again.
std::string Bytes(const std::optional<Foundation::ByteBuffer>& buffer) {
    return buffer ? std::string(buffer->view()) : std::string("<none>");
}

ScopedBundleSwap::ScopedBundleSwap(const std::optional<std::filesystem::path>& replacement) {
    Foundation::Bundle* real = Scribant::GetBundle();
    if (real == nullptr) throw std::runtime_error("the library's bundle is not loaded");
    mRealPath = real->bundlePath();
    Foundation::Bundle::removeFromLoaded(real);
    if (replacement) {
        mReplacement = Foundation::Bundle::load(*replacement);
        if (mReplacement == nullptr) {
            // A destructor does not run when its constructor throws, so the real bundle has to be
            // loaded again here.
            Foundation::Bundle::load(mRealPath);
            throw std::runtime_error("cannot load the bundle at " + replacement->string());
        }
    }
}

ScopedBundleSwap::~ScopedBundleSwap() {
    // The replacement goes first, so the two are not loaded together when the real one returns.
    if (mReplacement != nullptr) Foundation::Bundle::removeFromLoaded(mReplacement);
    Foundation::Bundle::load(mRealPath);
}

FrameworkCopy::FrameworkCopy() : mPath(mDir.path() / "Scribant.framework") {
    const Foundation::Bundle* real = Scribant::GetBundle();
    if (real == nullptr) throw std::runtime_error("the library's bundle is not loaded");
    std::filesystem::create_directories(mPath);
    std::filesystem::copy_file(real->bundlePath() / "Info.plist", mPath / "Info.plist");
    std::filesystem::copy(real->resourcePath(), mPath / "Resources", std::filesystem::copy_options::recursive);
}

}  // namespace scribant::test
