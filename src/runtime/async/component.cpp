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

std::vector<std::string_view> ComponentList::stop(std::chrono::steady_clock::duration bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::vector<std::string_view> still_running;
    for (auto it = components_.rbegin(); it != components_.rend(); ++it) {
        Component& component = **it;
        component.stop();
        // Past the deadline a join returns at once, so the rest are asked to stop without being waited for.
        if (!component.join(deadline)) {
            still_running.push_back(component.name());
        }
    }
    return still_running;
}

}  // namespace runtime
