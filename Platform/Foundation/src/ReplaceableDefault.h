// A process-wide default object that tests can replace and restore.
#pragma once

#include <atomic>

namespace Foundation::detail {

/// The one default T of the process: the built-in T until another is installed. Constant-initialised,
/// so it may be used from any static constructor; the built-in object is never destroyed, so that
/// objects torn down at exit can still use it.
template <class T>
class ReplaceableDefault {
public:
    ReplaceableDefault() = delete;

    static T& current() {
        T* installed = sInstalled.load(std::memory_order_acquire);
        return installed != nullptr ? *installed : builtIn();
    }

    /// Installs replacement (none restores the built-in one) and answers the one it replaces.
    static T* install(T* replacement) {
        T* previous = sInstalled.exchange(replacement, std::memory_order_acq_rel);
        return previous != nullptr ? previous : &builtIn();
    }

private:
    static T& builtIn() {
        static T* const theBuiltIn = new T;
        return *theBuiltIn;
    }

    static constinit inline std::atomic<T*> sInstalled{nullptr};
};

}  // namespace Foundation::detail
