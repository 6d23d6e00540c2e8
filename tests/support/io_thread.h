#pragma once
// An async runtime for core tests: one io_context with a work guard, run on its own thread once started.
// The io_context stays inside io_thread.cpp (see the compile option there).

#include <memory>

#include <boost/asio/any_io_executor.hpp>

namespace test_support {

class IoThread {
  public:
    IoThread();
    ~IoThread();  // stops the context and joins the thread
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    [[nodiscard]] boost::asio::any_io_executor executor() const;
    // Starts the thread; work posted before this waits until then.
    void start();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace test_support
