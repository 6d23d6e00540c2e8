#include "support/io_thread.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <utility>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace test_support {

namespace asio = boost::asio;

namespace {

// An io_context whose queued handlers can be destroyed before the context itself.
struct Closable : asio::io_context {
    using asio::execution_context::shutdown;
};

}  // namespace

struct IoThread::Impl {
    Closable io;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{io.get_executor()};
    std::thread runner;
    bool started = false;

    void join() noexcept {
        if (!runner.joinable()) {
            return;
        }
        work.reset();
        io.stop();
        runner.join();
    }
    // A suspended coroutine lets go of what it holds here, while the objects it refers to still exist. Again
    // after the owners' shutdowns, for the frames that those posted here.
    void shutdown() noexcept { io.shutdown(); }
};

namespace {

// A shutdown destroys a coroutine that waited on that context (a queued blocking job, a channel's waiter),
// and the coroutine's frame then posts its unwinding to the context it runs on, which may have shut down
// already: an io-thread call awaiting a job of a runtime, or a runtime's task awaiting that call. So the
// contexts shut down again, in turns, each time destroying what the turn before posted, while the objects the
// frames refer to still exist. A turn releases only coroutines that awaited one another across the contexts,
// and the tests' chains of those are a few links long; a turn with nothing left costs a few locks.
constexpr int kShutdownTurns = 4;

}  // namespace

void IoThread::Running::stop() noexcept {
    if (impl_ == nullptr) {
        return;
    }
    impl_->join();
    for (const Reach& reach : reaching_) {
        reach.join();
    }
    for (int turn = 0; turn < kShutdownTurns; ++turn) {
        impl_->shutdown();
        for (const Reach& reach : reaching_) {
            if (reach.shutdown) {
                reach.shutdown();
            }
        }
    }
    reaching_.clear();
    impl_ = nullptr;
}

IoThread::IoThread() : impl_(std::make_unique<Impl>()) {}

IoThread::~IoThread() {
    if (impl_->runner.joinable()) {
        // A handle declared before its IoThread: the thread would run on a freed context.
        std::fputs("test_support::IoThread freed while its thread runs: declare its Running after it\n",
                   stderr);
        std::abort();
    }
}

asio::any_io_executor IoThread::executor() const {
    return impl_->io.get_executor();
}

IoThread::Running IoThread::start(std::initializer_list<Reach> reaching) {
    if (impl_->started) {
        std::fputs("test_support::IoThread started twice\n", stderr);
        std::abort();
    }
    impl_->started = true;
    impl_->runner = std::thread([impl = impl_.get()] { impl->io.run(); });
    return Running(impl_.get(), std::vector<Reach>(reaching));
}

}  // namespace test_support
