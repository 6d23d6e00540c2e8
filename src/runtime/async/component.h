#pragma once
// Background work with an owner. Every timer loop, server, responder, device thread or watcher is a
// Component; the composition root adds them to one ComponentList in start order, and the orderly exit stops
// them in reverse within one bound. Nothing runs detached.

#include <chrono>
#include <memory>
#include <string_view>
#include <vector>

namespace runtime {

class Component {
  public:
    virtual ~Component() = default;

    // A short fixed name that says which work this is.
    [[nodiscard]] virtual std::string_view name() const = 0;
    // Begins the work and returns at once. Called at most once.
    virtual void start() = 0;
    // Asks the work to end and returns at once. Any thread; harmless before start() and when repeated.
    virtual void stop() = 0;
    // Waits until the work has ended or `deadline` has passed; true when it has ended (also when it never
    // started). Returns at once when the deadline has already passed.
    [[nodiscard]] virtual bool join(std::chrono::steady_clock::time_point deadline) = 0;
};

// What an exit's stop left behind.
struct LeftRunning {
    // Asked to stop while the bound still ran, and not ended by it: the work that held the exit.
    std::vector<std::string_view> late;
    // Asked only once the bound had passed, and not ended at once: never given a wait of their own, so
    // they may only have been on their way out.
    std::vector<std::string_view> asked_after_bound;

    [[nodiscard]] bool empty() const { return late.empty() && asked_after_bound.empty(); }
};

class ComponentList {
  public:
    ComponentList() = default;
    // Components are destroyed in reverse order of adding.
    ~ComponentList();
    ComponentList(const ComponentList&) = delete;
    ComponentList& operator=(const ComponentList&) = delete;

    // Takes `component` after those added before; the reference stays valid while the list lives.
    template <class T>
    T& add(std::unique_ptr<T> component) {
        T& added = *component;
        components_.push_back(std::move(component));
        return added;
    }

    // Starts, in the order added, every component not started yet.
    void start();
    // Asks every component to stop, last added first, joining each before asking the next, all within
    // `bound` from this call. A component still running at the bound stops the waiting, not the asking: the
    // ones before it are still asked to stop. Returns the names of the components that had not ended, the
    // late ones apart from those asked after the bound.
    [[nodiscard]] LeftRunning stop(std::chrono::steady_clock::duration bound);

  private:
    std::vector<std::unique_ptr<Component>> components_;
    std::size_t started_ = 0;
};

}  // namespace runtime
