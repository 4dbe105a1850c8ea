// Property tables: a class's own properties, then its base classes'.
#include "AppKit/InterfaceProperties.h"

namespace AppKit {

PropertyTable::PropertyTable(const PropertyTable* inherited, std::initializer_list<Entry> own)
    : mInherited(inherited), mOwn(own) {}

const PropertyTable::Entry* PropertyTable::find(std::string_view name) const {
    for (const PropertyTable* table = this; table != nullptr; table = table->mInherited) {
        for (const Entry& entry : table->mOwn) {
            if (entry.name == name) return &entry;
        }
    }
    return nullptr;
}

}  // namespace AppKit
