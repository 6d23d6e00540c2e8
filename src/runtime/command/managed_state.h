#pragma once
// Application-wide states looked up by type ("managed" states): created once in setup, alive for the
// process. Registration happens on the main thread during setup; lookups may come from any thread.

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <typeindex>
#include <unordered_map>

namespace runtime {

class ManagedStates {
  public:
    // Registers the state of type T; a second registration of the same type is refused (false).
    template <class T>
    bool manage(std::shared_ptr<T> state) {
        std::unique_lock lock(mutex_);
        return states_.emplace(std::type_index(typeid(T)), std::move(state)).second;
    }

    // The state of type T, or null when none was registered.
    template <class T>
    [[nodiscard]] std::shared_ptr<T> get() const {
        std::shared_lock lock(mutex_);
        const auto it = states_.find(std::type_index(typeid(T)));
        return it == states_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }

  private:
    mutable std::shared_mutex mutex_;  // guards states_
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace runtime
