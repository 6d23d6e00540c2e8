#pragma once
// The system opener as a test sees it: every target it was asked to open, and a switch that makes it fail
// as a failing opener program would.

#include <expected>
#include <string>
#include <vector>

#include "platform/opener.h"

namespace test_support {

class RecordingOpener final : public platform::Opener {
  public:
    std::expected<void, platform::OpenError> open(std::string target) override {
        opened.push_back(std::move(target));
        if (fail) {
            return std::unexpected(platform::OpenError{"opener exited with status 4"});
        }
        return {};
    }
    std::vector<std::string> opened;
    bool fail = false;
};

}  // namespace test_support
