// The root of objects that interface descriptions connect: named outlets and named actions.
#pragma once

#include <string>
#include <string_view>

namespace Foundation {

/// Base of every object an interface description can name. Outlets and actions are looked up by
/// name ("mPlugin", "clickedCopyAll:"), as the loader finds them in the description.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    /// Sets the outlet called name to value; false when this object has no such outlet.
    virtual bool setOutlet(std::string_view name, Object* value);
    /// Whether this object answers the action called name.
    virtual bool respondsToAction(std::string_view name) const;
    /// Performs the action called name with sender; false when this object has no such action.
    virtual bool performAction(std::string_view name, Object* sender);
    /// Sent by the interface loader once every object of a description is built and connected.
    virtual void awakeFromNib() {}
};

}  // namespace Foundation
