#include "x_server.h"

#include <chrono>
#include <csignal>
#include <sstream>
#include <thread>

namespace e2e {
namespace {

// Xvfb writes the display it took, a line of digits, to the descriptor -displayfd names once it is ready.
std::string display_in(const std::string& log) {
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
            return ":" + line;
        }
    }
    return {};
}

}  // namespace

XServer::XServer(const std::filesystem::path& log)
    : server_({"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x800x24"}, log) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server_.running() && std::chrono::steady_clock::now() < deadline) {
        display_ = display_in(server_.log());
        if (!display_.empty()) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

XServer::~XServer() {
    server_.signal(SIGTERM);
    [[maybe_unused]] const auto ended = server_.wait(std::chrono::seconds(10));
}

}  // namespace e2e
