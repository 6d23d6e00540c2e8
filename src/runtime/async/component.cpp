#include "runtime/async/component.h"

namespace runtime {

ComponentList::~ComponentList() {
    while (!components_.empty()) {
        components_.pop_back();
    }
}

void ComponentList::start() {
    for (; started_ < components_.size(); ++started_) {
        components_[started_]->start();
    }
}

LeftRunning ComponentList::stop(std::chrono::steady_clock::duration bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    LeftRunning left;
    for (auto it = components_.rbegin(); it != components_.rend(); ++it) {
        Component& component = **it;
        const bool after_bound = std::chrono::steady_clock::now() >= deadline;
        component.stop();
        // Past the deadline a join returns at once, so the rest are asked to stop without being waited for.
        if (!component.join(deadline)) {
            (after_bound ? left.asked_after_bound : left.late).push_back(component.name());
        }
    }
    return left;
}

}  // namespace runtime
