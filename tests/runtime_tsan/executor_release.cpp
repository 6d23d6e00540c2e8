// A coroutine's cancellation signal released last on another thread than the one its frame ended on, as a
// task group's spawn can when its task is stopped and ends before the spawning call returns. The signal's
// co_spawn handler holds a copy of the coroutine's executor, so this thread frees the executor that the
// runtime thread last released: a clean handover through Asio's reference count, which ThreadSanitizer (see
// CMakeLists.txt) reports as a race unless that count is built from atomics it models.
#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

namespace asio = boost::asio;

namespace {

// A relaxed flag: the threads learn of each other's progress through it without being ordered, the way a
// spawning thread preempted after queueing its task learns nothing of the task's end.
void wait_for(const std::atomic<bool>& flag) {
    while (!flag.load(std::memory_order_relaxed)) {
        std::this_thread::yield();
    }
}

}  // namespace

int main() {
    asio::io_context io(1);
    auto guard = asio::make_work_guard(io);
    const auto strand = asio::make_strand(asio::any_io_executor(io.get_executor()));
    auto signal = std::make_shared<asio::cancellation_signal>();
    std::atomic<bool> frame_gone{false};
    std::atomic<bool> released{false};
    asio::co_spawn(
        strand, []() -> asio::awaitable<void> { co_return; },
        asio::bind_cancellation_slot(signal->slot(), [&, strand](std::exception_ptr) {
            // Queued behind the handler that ends the frame, it holds the runtime thread until the
            // signal is gone: once out of handlers the strand lets go of its shared state, whose count
            // would order the frame's releases before this thread's.
            asio::post(strand, [&] {
                frame_gone.store(true, std::memory_order_relaxed);
                wait_for(released);
            });
        }));
    // Started only now: had the frame ended while co_spawn was still queueing it, this thread would have
    // taken the io_context's work count after the frame's releases, which orders them before its own.
    std::thread runner([&io] { io.run(); });
    wait_for(frame_gone);
    signal.reset();
    released.store(true, std::memory_order_relaxed);

    guard.reset();
    runner.join();
    std::printf("ok: the executor was freed on the thread that released it last\n");
    return 0;
}
