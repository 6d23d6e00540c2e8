#pragma once
// The system opener as a test sees it: every target it was asked to open, and a switch that makes it fail
// as a failing opener program would.

#include <expected>
#include <mutex>
#include <string>
#include <vector>

#include "platform/opener.h"

namespace test_support {

class FakeOpener final : public platform::Opener {
  public:
    // Called from the blocking pool, possibly from two threads at once; tests read `opened` once the calls
    // have answered.
    std::expected<void, platform::OpenError> open(std::string target, std::stop_token /*stop*/) override {
        std::lock_guard lock(mutex_);
        opened.push_back(std::move(target));
        if (fail) {
            return std::unexpected(platform::OpenError{"opener exited with status 4"});
        }
        return {};
    }
    std::vector<std::string> opened;
    bool fail = false;

  private:
    std::mutex mutex_;  // guards opened against concurrent opens
};

}  // namespace test_support
