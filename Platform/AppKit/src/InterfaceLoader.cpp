// Loading an interface description: building objects, setting properties, connecting them, waking them.
#include "AppKit/InterfaceLoader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <utility>

#include <nlohmann/json.hpp>

#include "AppKit/Control.h"
#include "AppKit/TableView.h"
#include "AppKit/View.h"
#include "AppKit/Window.h"
#include "Foundation/ClassRegistry.h"

namespace AppKit {

// Gives null for an id that was not in the description. Table columns can be found here too, since
// they share the ids of the other objects.
Foundation::Object* LoadedInterface::object(std::string_view id) const {
    auto found = mById.find(id);
    return found != mById.end() ? found->second : nullptr;
}

// Null has two meanings here: the id is unknown, or its object is not a view. The cast passes a
// null from object() through.
View* LoadedInterface::view(std::string_view id) const { return dynamic_cast<View*>(object(id)); }

Window* LoadedInterface::window(std::string_view id) const { return dynamic_cast<Window*>(object(id)); }

namespace {

// Ordered, so that objects are connected and errors found in the order of the text.
using Json = nlohmann::ordered_json;
using Foundation::Object;

// Carries the message of a failed check from any depth of the builder up to loadFromText, which
// turns it into the error text and a null result.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Because it never returns, code after a failed check can rely on the check having passed, and
// text() can end without a return.
[[noreturn]] void fail(const std::string& message) { throw LoadError(message); }

std::string inQuotes(std::string_view text) { return "'" + std::string(text) + "'"; }

bool isOneOf(std::string_view key, std::initializer_list<std::string_view> keys) {
    for (std::string_view candidate : keys) {
        if (key == candidate) return true;
    }
    return false;
}

// The connections an object asks for, kept until every object of the description is built.
struct Connections {
    Object* object = nullptr;
    std::string name;  // how messages name the object
    // Points into the parsed document, which loadFromText keeps unchanged for longer than the
    // builder lives.
    const Json* entry = nullptr;
};

// Clears the owner's outlets that a failed load had set, so the owner keeps no link to objects
// that are destroyed with the failed load.
class OwnerOutletsGuard {
public:
    explicit OwnerOutletsGuard(Object& owner) : mOwner(owner) {}
    OwnerOutletsGuard(const OwnerOutletsGuard&) = delete;
    OwnerOutletsGuard& operator=(const OwnerOutletsGuard&) = delete;
    // Runs on every way out of Builder::load. Unless commit was reached, the recorded outlets are
    // set to null, not back to what they held before the load.
    ~OwnerOutletsGuard() {
        if (mCommitted) return;
        for (const std::string& name : mSet) mOwner.setOutlet(name, nullptr);
    }
    void setOutlet(const std::string& name, Object* value) {
        // Recorded before the call, so that the outlet is also cleared if the owner's setOutlet
        // throws after storing the value.
        mSet.push_back(name);
        if (!mOwner.setOutlet(name, value)) fail("the owner has no outlet " + inQuotes(name));
    }
    void commit() { mCommitted = true; }

private:
    Object& mOwner;
    std::vector<std::string> mSet;
    bool mCommitted = false;
};

// Accepts a plain string, or an object whose one key is "localized". A second key beside it makes
// the value an error. Without a localizer the key itself becomes the text.
std::string text(const Json& value, const std::string& what, const Localizer& localize) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_object() && value.size() == 1 && value.contains("localized") && value["localized"].is_string()) {
        const std::string key = value["localized"].get<std::string>();
        return localize ? localize(key) : key;
    }
    fail(what + " must be a text or {\"localized\": KEY}");
}

// Whole numbers pass as well as fractions, so a frame may be written as [0, 0, 100, 20].
double number(const Json& value, const std::string& what) {
    if (!value.is_number()) fail(what + " must be a number");
    return value.get<double>();
}

std::int32_t integer(const Json& value, const std::string& what) {
    // Unsigned values are tested first because the JSON library also counts them as integers. Read
    // as a signed 64-bit number, 18446744073709551615 would become -1 and seem to fit. A value
    // written with a fraction, such as 3.0, is no integer here and is refused.
    const bool fits = value.is_number_unsigned()
                          ? value.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max()
                      : value.is_number_integer()
                          ? value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                                value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max()
                          : false;
    if (!fits) fail(what + " must be a 32-bit integer");
    // The value is known to lie in the 32-bit range by now, so neither conversion changes it.
    return static_cast<std::int32_t>(value.get<std::int64_t>());
}

bool boolean(const Json& value, const std::string& what) {
    if (!value.is_boolean()) fail(what + " must be true or false");
    return value.get<bool>();
}

// Unlike text(), this takes no localized form: ids, class names and action names must be plain
// strings.
std::string string(const Json& value, const std::string& what) {
    if (!value.is_string()) fail(what + " must be a string");
    return value.get<std::string>();
}

Rect rect(const Json& value, const std::string& what) {
    if (!value.is_array() || value.size() != 4) fail(what + " must be [x, y, width, height]");
    return Rect{number(value[0], what), number(value[1], what), number(value[2], what), number(value[3], what)};
}

// A property's JSON value, read as the kind its class's table asks for.
class JsonPropertyValue final : public PropertyValue {
public:
    JsonPropertyValue(const Json& value, std::string what, const Localizer& localize)
        : mValue(value), mWhat(std::move(what)), mLocalize(localize) {}

    // The AppKit:: prefix is needed in these overrides: inside the class the bare name finds the
    // member function, not the free one that does the reading.
    bool boolean() const override { return AppKit::boolean(mValue, mWhat); }
    double number() const override { return AppKit::number(mValue, mWhat); }
    std::int32_t integer() const override { return AppKit::integer(mValue, mWhat); }
    std::string string() const override { return AppKit::string(mValue, mWhat); }
    std::string text() const override { return AppKit::text(mValue, mWhat, mLocalize); }
    // Lets a property entry refuse a value of the right kind. For a button with id b and state 2,
    // the message reads: object 'b' (Button): the property 'state' must be 0 or 1.
    [[noreturn]] void reject(std::string_view requirement) const override {
        fail(mWhat + " " + std::string(requirement));
    }

private:
    // Held by reference, as is the localizer. The object is a temporary made for one apply call,
    // so a property entry must read its value during that call and not keep this object.
    const Json& mValue;
    std::string mWhat;
    const Localizer& mLocalize;
};

// The properties an object of the description may be given, or none for a class that takes none.
const PropertyTable* propertiesOf(const Object& object) {
    // The call is virtual, so a Button found here as a View still gives Button's own table.
    if (const auto* view = dynamic_cast<const View*>(&object)) return &view->interfaceProperties();
    if (const auto* window = dynamic_cast<const Window*>(&object)) return &window->interfaceProperties();
    return nullptr;
}

// Works in two passes. build() creates the objects depth first and notes what they want to be
// connected to; connect() resolves those references once all ids are known, so an object may refer
// to one that comes later in the text. An instance serves a single load, and its results are moved
// out only when that load succeeds.
class Builder {
public:
    Builder(Object& owner, const Localizer& localize) : mOwner(owner), mLocalize(localize) {}

    // Owns the built objects in one flat list, whatever their nesting; views and windows are
    // linked to each other by plain pointers. Columns are not in it, because their table takes
    // them over.
    std::vector<std::unique_ptr<Object>> objects;
    // Plain pointers to the objects and columns that have an id.
    std::map<std::string, Object*, std::less<>> byId;

    void load(const Json& root) {
        if (!root.is_object()) fail("the description must be a JSON object");
        // Keys are checked before anything is built, so a misspelt one is reported instead of
        // being passed over.
        for (const auto& [key, value] : root.items()) {
            if (!isOneOf(key, {"objects", "ownerOutlets"})) fail("unknown key " + inQuotes(key) + " in the description");
        }
        // Both keys are optional: an empty JSON object builds nothing, and the owner is still
        // woken.
        if (auto found = root.find("objects"); found != root.end()) {
            if (!found->is_array()) fail("\"objects\" must be a list");
            for (std::size_t i = 0; i < found->size(); ++i) build((*found)[i], "objects[" + std::to_string(i) + "]", 0);
        }
        // Stays in force until the end of the load, so an exception from connecting, waking or
        // reloading also clears the owner's outlets, while the objects they point to still exist.
        OwnerOutletsGuard ownerOutlets(mOwner);
        connect(root, ownerOutlets);
        // Waking starts only after connect() has finished, so awakeFromNib finds outlets, targets
        // and data sources in place. A holder wakes before what it holds, and the owner wakes
        // last, when the others are done.
        for (Object* object : mAwakeOrder) object->awakeFromNib();
        mOwner.awakeFromNib();
        // A table asks its data source again when it is first shown, after everything woke.
        for (TableView* table : mTables) {
            if (table->dataSource() != nullptr) table->reloadData();
        }
        // Nothing after this can fail the load, so the owner may keep its links.
        ownerOutlets.commit();
    }

private:
    Object& mOwner;
    const Localizer& mLocalize;
    std::vector<Object*> mAwakeOrder;
    std::vector<Connections> mConnections;
    std::vector<TableView*> mTables;
    std::string mTopLevel;  // how errors name the top-level object being built

    // The word owner is refused because resolve() gives it a fixed meaning and would never reach
    // an object of that id. On a duplicate, emplace leaves the first entry as it was and reports
    // the failure.
    void registerId(const std::string& id, Object* object) {
        if (id == "owner") fail("the id 'owner' is reserved for the owner");
        if (!byId.emplace(id, object).second) fail("duplicate id " + inQuotes(id));
    }

    // nesting: how many objects hold this one; the top-level objects have none.
    Object* build(const Json& entry, const std::string& where, std::size_t nesting) {
        // Building recurses once per level, so a hostile description could otherwise run it out of stack.
        if (nesting > InterfaceLoader::kMaxNesting) {
            // The limit itself is still allowed: an object held by exactly kMaxNesting others is
            // built, the next one inside it is not. Content views count as a level just like
            // subviews.
            fail("views nested more than " + std::to_string(InterfaceLoader::kMaxNesting) + " deep in " + mTopLevel);
        }
        if (!entry.is_object()) fail(where + " must be a JSON object");
        std::string id;
        if (auto found = entry.find("id"); found != entry.end()) {
            id = string(*found, where + ".id");
            if (id.empty()) fail(where + ".id must not be empty");
        }
        // Messages use the id where there is one and the position otherwise, such as: object at
        // objects[2].subviews[0].
        const std::string name = id.empty() ? "object at " + where : "object " + inQuotes(id);
        // Deeper calls leave this alone, so the nesting error can name the top-level object whose
        // tree went too deep.
        if (nesting == 0) mTopLevel = name;
        for (const auto& [key, value] : entry.items()) {
            if (!isOneOf(key, {"id", "class", "frame", "properties", "target", "action", "dataSource", "delegate",
                               "outlets", "columns", "subviews", "contentView"})) {
                fail(name + ": unknown key " + inQuotes(key));
            }
        }
        auto className = entry.find("class");
        if (className == entry.end()) fail(name + " has no class");
        const std::string cls = string(*className, name + ": the class");

        std::unique_ptr<Object> made = Foundation::ClassRegistry::make<Object>(cls);
        // The registry knows the names added with addClass, so a class must be registered before a
        // description can use it.
        if (made == nullptr) fail("unknown class " + inQuotes(cls) + " (" + name + ")");
        Object* object = made.get();
        // Ownership passes to the list before any further check can throw. The plain pointer stays
        // valid when the list grows, since only the unique_ptr moves and not the object.
        objects.push_back(std::move(made));
        if (!id.empty()) registerId(id, object);
        // Noted before columns and children are built, which is what puts a holder ahead of its
        // contents in the waking order.
        mAwakeOrder.push_back(object);

        const std::string label = name + " (" + cls + ")";
        if (auto found = entry.find("frame"); found != entry.end()) {
            const Rect frame = rect(*found, name + ": the frame");
            if (auto* view = dynamic_cast<View*>(object)) {
                view->setFrame(frame);
            } else if (auto* window = dynamic_cast<Window*>(object)) {
                window->setFrame(frame);
            } else {
                // Reached by a registered class that is neither a view nor a window.
                fail(label + " has no frame");
            }
        }
        if (auto found = entry.find("properties"); found != entry.end()) {
            if (!found->is_object()) fail(name + ": the properties must be a JSON object");
            for (const auto& [key, value] : found->items()) setProperty(*object, label, key, value);
        }
        if (auto found = entry.find("columns"); found != entry.end()) {
            auto* table = dynamic_cast<TableView*>(object);
            if (table == nullptr) fail(label + " is not a table view and has no columns");
            if (!found->is_array()) fail(name + ": the columns must be a list");
            for (std::size_t i = 0; i < found->size(); ++i) {
                buildColumn(*table, (*found)[i], where + ".columns[" + std::to_string(i) + "]");
            }
        }
        if (auto found = entry.find("subviews"); found != entry.end()) {
            auto* view = dynamic_cast<View*>(object);
            if (view == nullptr) fail(label + " is not a view and has no subviews");
            if (!found->is_array()) fail(name + ": the subviews must be a list");
            for (std::size_t i = 0; i < found->size(); ++i) {
                const std::string childWhere = where + ".subviews[" + std::to_string(i) + "]";
                // The recursive call has already stored the child in objects, so addSubview gets a
                // plain pointer. A window listed as a subview is built first and then refused here
                // by the cast.
                auto* subview = dynamic_cast<View*>(build((*found)[i], childWhere, nesting + 1));
                if (subview == nullptr) fail(childWhere + " of " + name + " is not a view");
                view->addSubview(subview);
            }
        }
        if (auto found = entry.find("contentView"); found != entry.end()) {
            auto* window = dynamic_cast<Window*>(object);
            if (window == nullptr) fail(label + " is not a window and has no content view");
            auto* content = dynamic_cast<View*>(build(*found, where + ".contentView", nesting + 1));
            if (content == nullptr) fail("the content view of " + name + " is not a view");
            window->setContentView(content);
        }
        if (auto* table = dynamic_cast<TableView*>(object)) mTables.push_back(table);
        // One record per object is enough, because connect() reads all five keys from the entry.
        // Without the break, a button with a target and an action would be recorded and connected
        // twice. Children were recorded during their own build calls, so they come before their
        // holder.
        for (const char* key : {"target", "action", "dataSource", "delegate", "outlets"}) {
            if (entry.contains(key)) {
                mConnections.push_back(Connections{object, name, &entry});
                break;
            }
        }
        return object;
    }

    void buildColumn(TableView& table, const Json& entry, const std::string& where) {
        if (!entry.is_object()) fail(where + " must be a JSON object");
        auto column = std::make_unique<TableColumn>();
        std::string name = "column at " + where;
        if (auto found = entry.find("id"); found != entry.end()) {
            const std::string id = string(*found, where + ".id");
            if (id.empty()) fail(where + ".id must not be empty");
            // The id is taken while the column still belongs to this function. Passing the
            // unique_ptr to the table later does not move the column itself, so the pointer kept
            // in byId still fits.
            registerId(id, column.get());
            name = "column " + inQuotes(id);
        }
        // A column has its properties directly beside its id, not under a "properties" key, so
        // apart from the id each key must be in the column's property table.
        for (const auto& [key, value] : entry.items()) {
            if (key == "id") continue;
            const PropertyTable::Entry* property = column->interfaceProperties().find(key);
            if (property == nullptr) fail(name + ": unknown key " + inQuotes(key));
            property->apply(*column, JsonPropertyValue(value, name + ": the " + key, mLocalize));
        }
        mAwakeOrder.push_back(column.get());
        // The table receives the column with its properties already set, and owns it from here on.
        table.addTableColumn(std::move(column));
    }

    void setProperty(Object& object, const std::string& label, const std::string& key, const Json& value) {
        const PropertyTable* properties = propertiesOf(object);
        // A class that takes no properties and a name missing from the table end in the same
        // error.
        const PropertyTable::Entry* property = properties != nullptr ? properties->find(key) : nullptr;
        if (property == nullptr) fail(label + " has no property " + inQuotes(key));
        property->apply(object, JsonPropertyValue(value, label + ": the property " + inQuotes(key), mLocalize));
    }

    // Handles the reserved id first, so any reference in the description can lead to the owner,
    // which has no entry in byId.
    Object* resolve(const Json& reference, const std::string& what) {
        const std::string id = string(reference, what);
        if (id == "owner") return &mOwner;
        auto found = byId.find(id);
        if (found == byId.end()) fail("unknown id " + inQuotes(id) + " (" + what + ")");
        return found->second;
    }

    void connect(const Json& root, OwnerOutletsGuard& ownerOutlets) {
        // Every reference is checked before anything reaches the owner; setOutlet is the only
        // check that cannot be made without effect, so outlets come first and the owner's last.
        struct Action {
            Control* control;
            Object* target;
            std::string action;
        };
        struct TableLinks {
            TableView* table;
            TableViewDataSource* dataSource;
            TableViewDelegate* delegate;
        };
        // The loop below fills these lists without changing any object. The links are made further
        // down, after all the references have been resolved.
        std::vector<Action> actions;
        std::vector<TableLinks> tableLinks;
        std::vector<std::tuple<Object*, std::string, Object*, std::string>> outlets;

        for (const Connections& connections : mConnections) {
            const Json& entry = *connections.entry;
            const std::string& name = connections.name;
            const bool hasTarget = entry.contains("target");
            const bool hasAction = entry.contains("action");
            if (hasTarget || hasAction) {
                auto* control = dynamic_cast<Control*>(connections.object);
                if (control == nullptr) fail(name + " is not a control and sends no action");
                // Target and action are useless alone, since sendAction does nothing unless both
                // are set; a control that names just one is refused.
                if (!hasTarget) fail(name + " has an action but no target");
                if (!hasAction) fail(name + " has a target but no action");
                Object* target = resolve(entry["target"], "the target of " + name);
                const std::string action = string(entry["action"], name + ": the action");
                // Asking the target now turns a misspelt action into a load error instead of a
                // click that has no effect.
                if (action.empty() || !target->respondsToAction(action)) {
                    // Reading the target as a string cannot fail here, because resolve() has
                    // already required it to be one.
                    const std::string targetName =
                        target == &mOwner ? "the owner" : "object " + inQuotes(entry["target"].get<std::string>());
                    fail(targetName + " does not answer the action " + inQuotes(action) + " of " + name);
                }
                actions.push_back(Action{control, target, action});
            }
            if (entry.contains("dataSource") || entry.contains("delegate")) {
                auto* table = dynamic_cast<TableView*>(connections.object);
                if (table == nullptr) fail(name + " is not a table view and has no data source or delegate");
                // A link the description does not mention stays null and is skipped at the end, so
                // the table keeps what it has.
                TableLinks links{table, nullptr, nullptr};
                if (entry.contains("dataSource")) {
                    const std::string what = "the data source of " + name;
                    // The cast goes sideways from Object to the interface, so the owner or any
                    // built object that implements it can serve.
                    links.dataSource = dynamic_cast<TableViewDataSource*>(resolve(entry["dataSource"], what));
                    if (links.dataSource == nullptr) {
                        fail(inQuotes(entry["dataSource"].get<std::string>()) + ", " + what + ", is not a table data source");
                    }
                }
                if (entry.contains("delegate")) {
                    const std::string what = "the delegate of " + name;
                    links.delegate = dynamic_cast<TableViewDelegate*>(resolve(entry["delegate"], what));
                    if (links.delegate == nullptr) {
                        fail(inQuotes(entry["delegate"].get<std::string>()) + ", " + what + ", is not a table delegate");
                    }
                }
                tableLinks.push_back(links);
            }
            if (auto found = entry.find("outlets"); found != entry.end()) {
                if (!found->is_object()) fail(name + ": the outlets must be a JSON object");
                for (const auto& [outlet, reference] : found->items()) {
                    Object* value = resolve(reference, "outlet " + inQuotes(outlet) + " of " + name);
                    outlets.emplace_back(connections.object, outlet, value, name);
                }
            }
        }
        // Resolved before the first setOutlet below, so an unknown id among the owner's outlets
        // stops the load while all objects are still unlinked.
        std::vector<std::pair<std::string, Object*>> ownerLinks;
        if (auto found = root.find("ownerOutlets"); found != root.end()) {
            if (!found->is_object()) fail("\"ownerOutlets\" must be a JSON object");
            for (const auto& [outlet, reference] : found->items()) {
                ownerLinks.emplace_back(outlet, resolve(reference, "owner outlet " + inQuotes(outlet)));
            }
        }

        // The first step with an effect. A failure part way needs no undoing for these objects,
        // which are destroyed with the builder; only the owner outlives the load, and the guard
        // takes care of it.
        for (const auto& [object, outlet, value, name] : outlets) {
            if (!object->setOutlet(outlet, value)) fail(name + " has no outlet " + inQuotes(outlet));
        }
        for (const auto& [outlet, value] : ownerLinks) ownerOutlets.setOutlet(outlet, value);
        // The checks for these links were made while collecting them, so the two remaining loops
        // have no failure to report.
        for (const Action& action : actions) {
            action.control->setTarget(action.target);
            action.control->setAction(action.action);
        }
        for (const TableLinks& links : tableLinks) {
            // The delegate goes in first, so that it is already there for anything the table does
            // when its data source is set.
            if (links.delegate != nullptr) links.table->setDelegate(links.delegate);
            if (links.dataSource != nullptr) links.table->setDataSource(links.dataSource);
        }
    }
};

}  // namespace

std::unique_ptr<LoadedInterface> InterfaceLoader::load(const std::filesystem::path& path, Foundation::Object& owner,
                                                       const Localizer& localize, std::string* error) {
    std::error_code status;
    // A stream may open a directory without an error on some platforms and then fail only on
    // reading. The overload with an error code does not throw: if the path cannot be examined, the
    // result is false and the open below reports the problem.
    if (std::filesystem::is_directory(path, status)) {
        if (error != nullptr) *error = "cannot read " + path.string() + ": it is a directory";
        return nullptr;
    }
    // Cleared so that a code left by an earlier call is not taken for the reason. The standard
    // does not promise that a stream sets errno; if it stays 0, the message gives no reason.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Saved at once, because building the message could overwrite errno.
        const int code = errno;
        if (error != nullptr) {
            *error = "cannot read " + path.string() + (code != 0 ? ": " + std::string(std::strerror(code)) : "");
        }
        return nullptr;
    }
    std::ostringstream text;
    // An empty file yields empty text, which loadFromText then reports as malformed JSON.
    text << in.rdbuf();
    std::unique_ptr<LoadedInterface> loaded = loadFromText(text.str(), owner, localize, error);
    // loadFromText has already written the message; the path is put in front so the caller can
    // tell which description failed.
    if (loaded == nullptr && error != nullptr) *error = path.string() + ": " + *error;
    return loaded;
}

std::unique_ptr<LoadedInterface> InterfaceLoader::loadFromText(std::string_view json, Foundation::Object& owner,
                                                               const Localizer& localize, std::string* error) {
    // Declared before the builder and so destroyed after it, which the entry pointers in the
    // builder's connections depend on.
    Json root;
    try {
        root = Json::parse(json.begin(), json.end());
    } catch (const Json::exception& e) {
        if (error != nullptr) *error = std::string("malformed JSON: ") + e.what();
        return nullptr;
    }
    // On failure the builder takes all it built with it when the function returns. By then the
    // guard inside load() has already cleared the owner's outlets.
    Builder builder(owner, localize);
    try {
        builder.load(root);
    } catch (const LoadError& e) {
        if (error != nullptr) *error = e.what();
        return nullptr;
    }
    auto loaded = std::make_unique<LoadedInterface>();
    // Moving the list hands over ownership without moving the objects, so the pointers in byId,
    // the outlets and the view tree all stay valid. They last as long as the returned
    // LoadedInterface, which the caller must keep while the interface is in use.
    loaded->mObjects = std::move(builder.objects);
    loaded->mById = std::move(builder.byId);
    return loaded;
}

}  // namespace AppKit
