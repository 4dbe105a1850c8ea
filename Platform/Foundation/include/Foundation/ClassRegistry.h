// Classes found by name: each shared object registers the classes that descriptions may name.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>

namespace Foundation {

/// A process-wide map from class name to factory. A factory is registered for a base type and
/// constructor arguments, and found again only with the same base and arguments.
class ClassRegistry {
public:
    template <class Base, class... Args>
    using Factory = std::function<std::unique_ptr<Base>(Args...)>;

    /// Registers factory for name; Base and Args are given explicitly (add<Base, Args...>), so that a
    /// lambda can be passed. A later registration with the same Base and Args replaces.
    template <class Base, class... Args>
    static void add(std::string name, std::type_identity_t<Factory<Base, Args...>> factory) {
        addErased(std::move(name), typeid(Factory<Base, Args...>), std::any(std::move(factory)));
    }

    /// Registers T under name, built by its default constructor and handed out as a Base.
    template <class Base, class T>
    static void addClass(std::string name) {
        add<Base>(std::move(name), [] { return std::unique_ptr<Base>(std::make_unique<T>()); });
    }

    /// A new object of the class called name, or none when no such class is registered for Base and Args.
    template <class Base, class... Args>
    static std::unique_ptr<Base> make(std::string_view name, Args... args) {
        const std::any* found = findErased(name, typeid(Factory<Base, Args...>));
        if (found == nullptr) return nullptr;
        return std::any_cast<const Factory<Base, Args...>&>(*found)(std::forward<Args>(args)...);
    }

private:
    static void addErased(std::string name, std::type_index signature, std::any factory);
    static const std::any* findErased(std::string_view name, std::type_index signature);
};

}  // namespace Foundation
