/*
 * Settles a call once: resolve and reject meet in one function whose atomic flag lets the first
 * through, and the shared state's destructor rejects a call that nobody answered.
 */
#include "runtime/command/command_call.h"

#include <utility>

#include "runtime/command/dispatch_texts.h"
#include "runtime/text/json.h"

namespace runtime {

CommandResponder::CommandResponder(Send send) : state_(std::make_shared<State>()) {
    state_->send = std::move(send);
}

CommandResponder::State::~State() {
    if (answered.load() || !send) {
        return;
    }
    try {
        send(false, json::dump(nlohmann::json(texts::kInternalError)));
    } catch (...) {
        // The page's side is gone or failing; a destructor has nowhere to take this.
    }
}

bool CommandResponder::resolve(std::string json_text) const {
    return answer(true, std::move(json_text));
}

bool CommandResponder::reject(std::string json_text) const {
    return answer(false, std::move(json_text));
}

bool CommandResponder::answered() const {
    return state_->answered.load();
}

bool CommandResponder::answer(bool ok, std::string json_text) const {
    // Setting the flag and reading its old value are one step, so of two threads answering at once
    // just one goes on to send.
    if (state_->answered.exchange(true)) {
        return false;
    }
    if (state_->send) {
        state_->send(ok, std::move(json_text));
    }
    return true;
}

}  // namespace runtime
