#pragma once
// An X server of the run's own (Xvfb) for a program on the xcb platform: the desktop's tray and Qt's
// accessibility bridge exist there, not on the offscreen platform.

#include <filesystem>
#include <string>

#include "program.h"

namespace e2e {

class XServer {
  public:
    // Starts Xvfb on a free display, its output in `log`, and waits for it to take connections.
    explicit XServer(const std::filesystem::path& log);
    // Ends the server with SIGTERM, so that it removes its socket and lock file.
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N" once the server is ready; empty when it did not start.
    [[nodiscard]] const std::string& display() const { return display_; }

  private:
    Program server_;
    std::string display_;
};

}  // namespace e2e
