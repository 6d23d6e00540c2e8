#include "support/fifo.h"

#include <cerrno>
#include <cstring>
#include <future>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test_support {

Fifo::Fifo(std::filesystem::path path) : path_(std::move(path)) {
    std::error_code error;
    std::filesystem::create_directories(path_.parent_path(), error);
    EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_ << ": " << std::strerror(errno);
}

void Fifo::open_reader() {
    if (!reader_.open()) {
        reader_.reset(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        EXPECT_TRUE(reader_.open()) << path_ << ": " << std::strerror(errno);
    }
}

std::string Fifo::read_waiting() const {
    std::string out;
    if (!reader_.open()) {
        return out;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(reader_.get(), buffer, sizeof buffer);
        if (n <= 0) {
            return out;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

void Fifo::release_waiters() {
    // A writer blocked in open() waits for a reader.
    open_reader();
    // A reader blocked in open() counts as a reader, so a non-blocking open for writing goes through while
    // one waits; closing it again gives that reader its end of file. Ours is a reader too, hence the bound.
    for (int round = 0; round < 64; ++round) {
        const platform::Fd writer(::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        if (!writer.open()) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool returns_within(std::chrono::milliseconds bound, const std::function<void()>& call,
                    const std::function<void()>& free) {
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(bound) == std::future_status::ready) {
        done.get();
        return true;
    }
    free();
    done.get();
    return false;
}

}  // namespace test_support
