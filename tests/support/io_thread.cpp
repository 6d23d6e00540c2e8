#include "support/io_thread.h"

#include <optional>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace test_support {

struct IoThread::Impl {
    boost::asio::io_context io;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work{
        io.get_executor()};
    std::thread runner;
};

IoThread::IoThread() : impl_(std::make_unique<Impl>()) {}

IoThread::~IoThread() {
    impl_->work.reset();
    impl_->io.stop();
    if (impl_->runner.joinable()) {
        impl_->runner.join();
    }
}

boost::asio::any_io_executor IoThread::executor() const {
    return impl_->io.get_executor();
}

void IoThread::start() {
    if (!impl_->runner.joinable()) {
        impl_->runner = std::thread([this] { impl_->io.run(); });
    }
}

}  // namespace test_support
