#include "runtime/async/reaper.h"

#include <cerrno>
#include <map>
#include <mutex>

#include <boost/asio/posix/stream_descriptor.hpp>
#include <sys/wait.h>

#include "platform/child_exit.h"
#include "runtime/async/async.h"

namespace runtime::children {

namespace {

using Watch = asio::posix::stream_descriptor;

// Collects the child if it has ended; a child that has not (or was reaped elsewhere) is left alone.
void reap_if_ended(pid_t pid) {
    while (::waitpid(pid, nullptr, WNOHANG) < 0 && errno == EINTR) {
    }
}

}  // namespace

struct Reaper::State {
    explicit State(Runtime::Executor on) : executor(std::move(on)) {}

    Runtime::Executor executor;
    std::mutex mutex;  // guards watches and stopped
    std::map<pid_t, std::unique_ptr<Watch>> watches;
    bool stopped = false;
};

Reaper::Reaper(Runtime& runtime) : state_(std::make_shared<State>(runtime.executor())) {}

Reaper::~Reaper() {
    stop();
}

void Reaper::adopt(pid_t pid) {
    const std::lock_guard lock(state_->mutex);
    if (state_->stopped) {
        return;
    }
    auto exit = platform::child_exit_descriptor(pid);
    if (!exit) {
        // The child ended already (the descriptor could not be had), or the system offers no such
        // descriptor: one look now, and a child still running is left to init.
        reap_if_ended(pid);
        return;
    }
    auto watch = std::make_unique<Watch>(state_->executor, exit->release());
    // The handler holds the state weakly: a reaper destroyed first leaves it nothing to do.
    watch->async_wait(Watch::wait_read,
                      [weak = std::weak_ptr<State>(state_), pid](const boost::system::error_code& error) {
                          const auto state = weak.lock();
                          if (!state || error == asio::error::operation_aborted) {
                              return;
                          }
                          const std::lock_guard held(state->mutex);
                          if (state->stopped) {
                              return;
                          }
                          state->watches.erase(pid);
                          reap_if_ended(pid);
                      });
    state_->watches[pid] = std::move(watch);
}

void Reaper::stop() {
    std::map<pid_t, std::unique_ptr<Watch>> ended;
    {
        const std::lock_guard lock(state_->mutex);
        state_->stopped = true;
        ended.swap(state_->watches);
        // Closing cancels the waits; their handlers see operation_aborted or the stopped flag.
        for (auto& [pid, watch] : ended) {
            boost::system::error_code ignored;
            watch->close(ignored);
        }
    }
}

}  // namespace runtime::children
