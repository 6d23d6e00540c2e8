#pragma once
// An io thread for core tests: one io_context with a work guard, run by a thread of its own while the test
// holds the handle that start() gives. The io_context stays inside io_thread.cpp (see the compile option
// there).
//
// Other threads complete onto its context (a runtime's io threads and blocking lanes, an HTTP client's
// thread), and its own handlers reach the objects those threads belong to. So the test's contexts end in the
// one order (docs/architecture.md), which the handle's end takes: the io thread stops and is joined; then,
// in the order given to start(), every owner of threads that reach the context stops and joins them, while
// everything they reach is still there; then this context and the owners' own contexts destroy the handlers
// that will never run, in turns, since a coroutine that one shutdown lets go of posts its unwinding to
// another: no frame started on the io thread outlives the handle. The objects between the two parts end
// next, their threads already joined, and the IoThread goes last and frees the context. An owner declares the
// IoThread before every object whose threads complete onto it, the handle after all of them, as its last
// member, and names those objects at the start:
//
//     test_support::IoThread io_;
//     runtime::Runtime runtime_;
//     runtime::HttpClient http_;
//     runtime::Dispatcher dispatcher_{..., io_.executor()};
//     test_support::IoThread::Running running_ = io_.start({runtime_, http_});

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

namespace runtime {
class HttpClient;
class Runtime;
}  // namespace runtime

namespace test_support {

class IoThread {
    struct Impl;

  public:
    // An owner of threads that complete onto the io thread's context or touch its handlers' objects: how
    // they stop and are joined, and, for an owner with a context of its own, how that context shuts down
    // once every thread is joined.
    struct Reach {
        // Its io threads and blocking pool; its context shuts down beside the io thread's.
        Reach(runtime::Runtime& runtime);
        // Its thread, which completes requests onto their callers' contexts.
        Reach(runtime::HttpClient& http);
        Reach(std::function<void()> join_threads, std::function<void()> shut_down)
            : join(std::move(join_threads)), shutdown(std::move(shut_down)) {}

        std::function<void()> join;
        std::function<void()> shutdown;  // empty where the owner has no context
    };

    // While it lives, the thread runs the context; its end takes the steps above. Must not outlive its
    // IoThread.
    class [[nodiscard]] Running {
      public:
        Running(Running&& other) noexcept
            : impl_(std::exchange(other.impl_, nullptr)), reaching_(std::move(other.reaching_)) {}
        Running& operator=(Running&&) = delete;
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
        ~Running() { stop(); }

        // The end's steps, earlier: for an owner whose own end has more to do after them. Harmless when
        // repeated.
        void stop() noexcept;

      private:
        friend class IoThread;
        Running(Impl* impl, std::vector<Reach> reaching) : impl_(impl), reaching_(std::move(reaching)) {}
        Impl* impl_;
        std::vector<Reach> reaching_;
    };

    IoThread();
    // Frees the context. The thread must have been stopped (the handle gone) before.
    ~IoThread();
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    [[nodiscard]] boost::asio::any_io_executor executor() const;
    // Starts the thread; work posted before this waits until then. Once only. `reaching` are the owners of
    // threads that reach the context, joined in this order at the end.
    [[nodiscard]] Running start(std::initializer_list<Reach> reaching = {});

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace test_support
