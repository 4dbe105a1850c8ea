// Loading an interface description (JSON): objects by class name, their properties, and connections.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Object.h"

namespace AppKit {

class View;
class Window;

/// The objects an interface description made. They live as long as this.
class LoadedInterface {
public:
    /// The object with that id in the description, or none.
    Foundation::Object* object(std::string_view id) const;
    View* view(std::string_view id) const;
    Window* window(std::string_view id) const;
    const std::vector<std::unique_ptr<Foundation::Object>>& objects() const { return mObjects; }

private:
    friend class InterfaceLoader;
    std::vector<std::unique_ptr<Foundation::Object>> mObjects;
    std::map<std::string, Foundation::Object*, std::less<>> mById;
};

/// Looks up a user-visible text by key (a bundle's default string table).
using Localizer = std::function<std::string(std::string_view key)>;

/// Builds the objects of a description through the class registry (base Foundation::Object, no
/// arguments), sets their properties, connects outlets, actions, data sources, delegates and the
/// owner's outlets by name, then sends awakeFromNib to each object and last to the owner.
///
/// The description is one JSON object:
///
///     { "objects": [ OBJECT, ... ],                      top-level objects
///       "ownerOutlets": { "mSettingsView": "settingsView", ... } }
///     OBJECT = { "id": "copyClearButton",               unique, optional; "owner" names the owner
///                "class": "Button",                     a registered class name
///                "frame": [x, y, width, height],        views and windows
///                "properties": { "title": TEXT, "tag": 0, "enabled": false, "hidden": false,
///                                "state": 0|1, "buttonType": "push"|"switch", "stringValue": TEXT,
///                                "identifier": "...", "indeterminate": true, "minValue": 0,
///                                "maxValue": 100 },      each only where the class has it
///                "target": "owner", "action": "clickedCopyClear:",
///                "dataSource": "owner", "delegate": "owner",          table views
///                "outlets": { "mPlugin": "owner" },     set with setOutlet
///                "columns": [ { "id": ..., "title": TEXT, "width": 120 } ],  table views
///                "subviews": [ OBJECT, ... ],           views
///                "contentView": OBJECT }                windows
///     TEXT = "literal" | { "localized": "CopyAllKey" }  (looked up with the localizer; none: the key)
///
/// Unknown keys and properties, and values of the wrong kind, are errors too; so are objects nested
/// more than kMaxNesting levels below a top-level one. Objects wake in the order of the text, each
/// before what it holds (columns, subviews, content view). Data sources are connected after every
/// outlet, and each table is reloaded once more after the objects woke, as its first display would.
/// An exception from awakeFromNib goes on to the caller, after the owner's outlets are cleared again;
/// so does every failure: the owner keeps no link into a failed load.
class InterfaceLoader {
public:
    /// How deep subviews and content views may nest; a real description nests a handful of levels.
    static constexpr std::size_t kMaxNesting = 128;

    /// None, with error naming what failed (an unknown class, outlet, action or id; malformed JSON).
    [[nodiscard]] static std::unique_ptr<LoadedInterface> load(const std::filesystem::path& path,
                                                               Foundation::Object& owner, const Localizer& localize,
                                                               std::string* error);
    [[nodiscard]] static std::unique_ptr<LoadedInterface> loadFromText(std::string_view json, Foundation::Object& owner,
                                                                       const Localizer& localize, std::string* error);
};

}  // namespace AppKit
