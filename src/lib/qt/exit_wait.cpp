#include "lib/qt/exit_wait.h"

namespace lib::qt {

void wait_for_shutdown_reply(const std::function<bool(std::promise<void> reply)>& send,
                             std::chrono::milliseconds bound) {
    std::promise<void> reply;
    std::future<void> answered = reply.get_future();
    if (!send || !send(std::move(reply))) {
        return;
    }
    // A dropped promise makes the future ready too (broken promise), which ends the wait as an answer.
    answered.wait_for(bound);
}

}  // namespace lib::qt
