// Contexts ended while threads that do not run them still reach them, round after round, under
// ThreadSanitizer (see CMakeLists.txt). Each owner ends in the order every context ends: the threads that run
// it stop and are joined, then every other thread that reaches it, then it destroys its unrun handlers, and
// only then do the objects go. A context shut down while another thread still posts to it, rings one of its
// channels or closes one of its sockets is a race that ThreadSanitizer reports (or a crash), so the run
// fails on an owner that takes the steps out of order. Three shapes: a listener of a test's io thread closed
// on a runtime's thread; a watch rung and a strand posted to from a runtime's thread; a thread that completes
// work onto a runtime's context until its owner stops it, as the HTTP client's does.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "runtime/async/async.h"
#include "runtime/async/watch.h"
#include "support/io_thread.h"

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;

namespace {

// Each shape runs for this long, and at least kMinRounds rounds.
constexpr auto kBudget = 2s;
constexpr int kMinRounds = 20;

runtime::RuntimeOptions small_runtime() {
    return runtime::RuntimeOptions{.io_threads = 2, .blocking_threads = 1, .scan_threads = 1};
}

// A relaxed flag: the threads learn of each other's progress through it without being ordered, so an order
// between their steps comes only from the owner's end.
void wait_for(const std::atomic<bool>& flag) {
    while (!flag.load(std::memory_order_relaxed)) {
        std::this_thread::yield();
    }
}

// A test's io thread owns a listener that a task on a runtime closes just as the owner ends: the runtime's
// threads are joined before the io thread's context shuts down, which frees every socket's reactor state.
void listener_closed_on_another_context() {
    test_support::IoThread io;
    runtime::Runtime rt(small_runtime());
    auto listener =
        std::make_shared<tcp::acceptor>(io.executor(), tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    listener->async_accept([](const boost::system::error_code&, tcp::socket) {});
    std::atomic<bool> ending{false};
    asio::post(rt.executor(), [listener, &ending] {
        wait_for(ending);
        boost::system::error_code ignored;
        listener->close(ignored);
    });
    const auto running = io.start({rt});
    ending.store(true, std::memory_order_relaxed);
}

// A runtime's thread rings a watch whose receiver waits on a test's io thread, and posts to a strand of that
// thread's context, again and again until the owner ends.
struct Reaching {
    std::shared_ptr<runtime::WatchSender<int>> watch;
    asio::strand<asio::any_io_executor> strand;
    runtime::Runtime::Executor home;
    int value = 0;

    void operator()() {
        watch->send_replace(++value);
        asio::post(strand, [] {});
        asio::post(home, std::move(*this));
    }
};

void ring_and_strand_post_across_the_end() {
    test_support::IoThread io;
    runtime::Runtime rt(small_runtime());
    // No structured bindings: clang 14 cannot capture them.
    auto made = runtime::make_watch<int>(io.executor(), 0);
    auto woken = std::make_shared<std::atomic<int>>(0);
    asio::co_spawn(
        io.executor(),
        [receiver = std::move(made.second), woken]() mutable -> asio::awaitable<void> {
            while (co_await receiver.changed()) {
                woken->fetch_add(1, std::memory_order_relaxed);
            }
        },
        asio::detached);
    asio::post(rt.executor(), Reaching{std::make_shared<runtime::WatchSender<int>>(std::move(made.first)),
                                       asio::make_strand(io.executor()), rt.executor()});
    const auto running = io.start({rt});
    while (woken->load(std::memory_order_relaxed) < 3) {
        std::this_thread::yield();
    }
}

// A thread of an object beside the runtime that completes work onto the runtime's context until the object
// stops it, as the HTTP client's thread completes requests.
class Completer {
  public:
    explicit Completer(runtime::Runtime& runtime)
        : thread_([this, home = runtime.executor()] {
              while (!stopping_.load(std::memory_order_relaxed)) {
                  asio::post(home, [] {});
              }
          }) {}
    ~Completer() { stop(); }
    Completer(const Completer&) = delete;
    Completer& operator=(const Completer&) = delete;

    void stop() {
        stopping_.store(true, std::memory_order_relaxed);
        if (thread_.joinable()) {
            thread_.join();
        }
    }

  private:
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// The runtime's end as the program's shell takes it: its threads, the completing thread, its handlers.
void completion_posted_at_the_runtime_end() {
    runtime::Runtime rt(small_runtime());
    Completer completer(rt);
    std::this_thread::yield();
    rt.stop();
    rt.join();
    completer.stop();
    rt.shutdown();
}

template <class Shape>
int rounds_of(Shape shape) {
    const auto until = std::chrono::steady_clock::now() + kBudget;
    int rounds = 0;
    while (rounds < kMinRounds || std::chrono::steady_clock::now() < until) {
        shape();
        ++rounds;
    }
    return rounds;
}

}  // namespace

int main() {
    const int listener = rounds_of(listener_closed_on_another_context);
    const int rings = rounds_of(ring_and_strand_post_across_the_end);
    const int completions = rounds_of(completion_posted_at_the_runtime_end);
    std::printf("ok: %d listener rounds, %d ring and strand rounds, %d completion rounds\n", listener, rings,
                completions);
    return 0;
}
