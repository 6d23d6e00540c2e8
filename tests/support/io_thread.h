#pragma once
// An io thread for core tests: one io_context with a work guard, run by a thread of its own while the test
// holds the handle that start() gives. The io_context stays inside io_thread.cpp (see the compile option
// there).
//
// Other threads complete onto its context (a runtime's io threads and blocking lanes, an HTTP client's
// thread, a fake's), and its own handlers reach the objects those threads belong to. So it ends in three
// steps, which its two parts take in their order of declaration: the handle's end stops and joins the thread
// and destroys the handlers that will never run, while everything they refer to is still there; the objects
// between the two parts end next, each joining the threads that complete onto the context; the IoThread goes
// last and frees the context with what those threads posted to it meanwhile. An owner declares the IoThread
// before every object whose threads complete onto it and the handle after all of them, as its last member:
//
//     test_support::IoThread io_;
//     runtime::Runtime runtime_;
//     runtime::Dispatcher dispatcher_{..., io_.executor()};
//     test_support::IoThread::Running running_ = io_.start();

#include <memory>
#include <utility>

#include <boost/asio/any_io_executor.hpp>

namespace test_support {

class IoThread {
    struct Impl;

  public:
    // While it lives, the thread runs the context; its end stops and joins the thread, then destroys the
    // handlers still queued. Must not outlive its IoThread.
    class [[nodiscard]] Running {
      public:
        Running(Running&& other) noexcept : impl_(std::exchange(other.impl_, nullptr)) {}
        Running& operator=(Running&&) = delete;
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
        ~Running() { stop(); }

        // The end's steps, earlier: for an owner that stops other contexts after this one. Harmless when
        // repeated.
        void stop() noexcept;

      private:
        friend class IoThread;
        explicit Running(Impl* impl) : impl_(impl) {}
        Impl* impl_;
    };

    IoThread();
    // Frees the context. The thread must have been stopped (the handle gone) before.
    ~IoThread();
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    [[nodiscard]] boost::asio::any_io_executor executor() const;
    // Starts the thread; work posted before this waits until then. Once only.
    [[nodiscard]] Running start();

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace test_support
