// Scribant: the base exporter's fields, and look-ups in the library's own bundle.
#include "Scribant/Scribant.h"

#include "Foundation/Bundle.h"

#ifndef SCRIBANT_BUNDLE_IDENTIFIER
#error "SCRIBANT_BUNDLE_IDENTIFIER must name the framework bundle's identifier"
#endif

// Loading libScribant registers Scribant.framework, so GetBundle finds it by identifier.
FOUNDATION_BUNDLE_IMAGE()

const std::string Scribant::mBundleIdentifier = SCRIBANT_BUNDLE_IDENTIFIER;

// Derived constructors look the description up and pass it in, so it is fixed when the exporter is
// made and is none if the bundle could not be found then.
Scribant::Scribant(std::string extension, std::optional<std::string> description, Format format)
    : mExtension(std::move(extension)), mDescription(std::move(description)), mFormat(format) {}

Scribant::~Scribant() = default;

const std::string& Scribant::GetExtension() const { return mExtension; }

const std::optional<std::string>& Scribant::GetDescription() const { return mDescription; }

Scribant::Format Scribant::GetFormat() const { return mFormat; }

// Looked up anew at each call. The result can be null, and the callers turn that into none.
Foundation::Bundle* Scribant::GetBundle() { return Foundation::Bundle::withIdentifier(mBundleIdentifier); }

// Derived constructors call this to make an argument for the base constructor, before any field
// exists, so it must not read instance fields.
std::optional<std::string> Scribant::GetLocalizedStringForKey(const std::string& key, const std::string& table) {
    const Foundation::Bundle* bundle = GetBundle();
    if (bundle == nullptr) return std::nullopt;
    return bundle->localizedStringForKey(key, "", table);
}

// The same look-up with no table named.
std::optional<std::string> Scribant::GetLocalizedStringForKey(const std::string& key) {
    const Foundation::Bundle* bundle = GetBundle();
    if (bundle == nullptr) return std::nullopt;
    return bundle->localizedStringForKey(key, "");
}
