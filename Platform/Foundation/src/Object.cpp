// The root object's defaults: no outlets and no actions.
#include "Foundation/Object.h"

namespace Foundation {

bool Object::setOutlet(std::string_view, Object*) { return false; }

bool Object::respondsToAction(std::string_view) const { return false; }

bool Object::performAction(std::string_view, Object*) { return false; }

}  // namespace Foundation
