// Fuzz target: the interface-description loader, with an owner that takes every outlet and action and
// the plug-in's class names standing for plain views, so that the loader's own checks decide.
#include <map>
#include <set>
#include <string_view>

#include "AppKit/InterfaceLoader.h"
#include "AppKit/TableView.h"
#include "AppKit/View.h"
#include "Foundation/ClassRegistry.h"
#include "FuzzTargets.h"

namespace {

/// Takes every outlet, records where each points, and serves two rows to any table.
class TolerantOwner final : public Foundation::Object,
                            public AppKit::TableViewDataSource,
                            public AppKit::TableViewDelegate {
public:
    bool setOutlet(std::string_view name, Foundation::Object* value) override {
        outlets[std::string(name)] = value;
        return true;
    }
    bool respondsToAction(std::string_view name) const override { return name.ends_with(':'); }
    bool performAction(std::string_view name, Foundation::Object* sender) override {
        (void)sender;
        return respondsToAction(name);
    }
    std::int32_t numberOfRowsInTableView(AppKit::TableView& tableView) override {
        (void)tableView;
        return 2;
    }
    std::optional<Foundation::Value> tableViewObjectValueForTableColumn(AppKit::TableView& tableView,
                                                                        AppKit::TableColumn* column,
                                                                        std::int32_t row) override {
        (void)tableView, (void)column;
        return Foundation::Value(std::string(row == 0 ? "first" : "second"));
    }

    std::map<std::string, Foundation::Object*> outlets;
};

/// A view that takes any outlet, standing for the plug-in's settings box.
class TolerantBox final : public AppKit::Box {
public:
    bool setOutlet(std::string_view name, Foundation::Object* value) override {
        (void)name, (void)value;
        return true;
    }
};

[[maybe_unused]] const bool sStandInsRegistered = [] {
    using Foundation::ClassRegistry;
    ClassRegistry::addClass<Foundation::Object, TolerantBox>("GleaneryBox");
    ClassRegistry::addClass<Foundation::Object, AppKit::TableView>("KeyTableView");
    ClassRegistry::addClass<Foundation::Object, AppKit::TableView>("MutableKeyTableView");
    return true;
}();

}  // namespace

int FuzzTargets::interfaceDescription(const std::uint8_t* data, std::size_t size) {
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    TolerantOwner owner;
    std::string error;
    std::unique_ptr<AppKit::LoadedInterface> loaded = AppKit::InterfaceLoader::loadFromText(
        json, owner, [](std::string_view key) { return "[" + std::string(key) + "]"; }, &error);
    if (!loaded) {
        expect(!error.empty(), "a refused description says why");
        // A failed load leaves the owner no link into the objects it made and destroyed.
        for (const auto& [name, value] : owner.outlets) {
            expect(value == nullptr, "a failed load leaves the owner's outlet " + name + " set");
        }
        return 0;
    }
    // Everything the load made: its objects and the columns of its tables.
    std::set<const Foundation::Object*> made = {&owner};
    for (const auto& object : loaded->objects()) {
        made.insert(object.get());
        if (const auto* table = dynamic_cast<const AppKit::TableView*>(object.get())) {
            for (const auto& column : table->tableColumns()) made.insert(column.get());
        }
    }
    for (const auto& [name, value] : owner.outlets) {
        expect(made.contains(value), "the owner's outlet " + name + " points to an object the load did not make");
    }
    return 0;
}
