// The process-wide class registry.
#include "Foundation/ClassRegistry.h"

#include <deque>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace Foundation {

namespace {

struct Registration {
    std::type_index signature;
    const std::any* factory;
};

struct Registry {
    std::shared_mutex mutex;
    // Factories are kept for the life of the process, so that a pointer findErased answered stays
    // valid even when a later registration replaces it.
    std::deque<std::any> factories;
    std::map<std::string, std::vector<Registration>, std::less<>> byName;
};

// Never destroyed: shared objects may register or look up classes during their own teardown.
Registry& registry() {
    static Registry* theRegistry = new Registry;
    return *theRegistry;
}

}  // namespace

void ClassRegistry::addErased(std::string name, std::type_index signature, std::any factory) {
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    const std::any* stored = &r.factories.emplace_back(std::move(factory));
    std::vector<Registration>& registrations = r.byName[std::move(name)];
    for (Registration& registration : registrations) {
        if (registration.signature == signature) {
            registration.factory = stored;
            return;
        }
    }
    registrations.push_back(Registration{signature, stored});
}

const std::any* ClassRegistry::findErased(std::string_view name, std::type_index signature) {
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    auto found = r.byName.find(name);
    if (found == r.byName.end()) return nullptr;
    for (const Registration& registration : found->second) {
        if (registration.signature == signature) return registration.factory;
    }
    return nullptr;
}

}  // namespace Foundation
