#pragma once
// The quit while the desktop around the program does not answer: each row puts a stand-in in a daemon's
// place (a name on the run's session or system bus that never answers, a file that never ends), brings
// the program to wait on it, and the quit signal must still end the program at once, by itself, with
// nothing left behind but what the row says it leaves (a link's opener, which is the user's).
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "program_fixture.h"
#include "support/private_bus.h"
#include "x_server.h"

namespace e2e {

class DesktopWaits;

struct DesktopWaitRow {
    std::string name;
    // Before the start: stand-ins on the run's buses, files in its home, its environment.
    std::function<void(DesktopWaits&)> prepare = [](DesktopWaits&) {};
    // Once the page is attached: brings the program into the wait the row is about, and checks what must
    // still answer meanwhile.
    std::function<::testing::AssertionResult(DesktopWaits&)> provoke = [](DesktopWaits&) {
        return ::testing::AssertionSuccess();
    };
    // After the quit: checks and ends what the row lets the program leave behind.
    std::function<void(DesktopWaits&)> after_quit = [](DesktopWaits&) {};
};

inline void PrintTo(const DesktopWaitRow& row, std::ostream* out) {
    *out << row.name;
}

// Names a row's test after the row.
inline std::string row_name(const ::testing::TestParamInfo<DesktopWaitRow>& info) {
    return info.param.name;
}

class DesktopWaits : public ProgramTest, public ::testing::WithParamInterface<DesktopWaitRow> {
  public:
    // The quit each row must meet: the signal answered and the program ended by itself.
    static constexpr auto kQuitLimit = e2e::kQuitLimit;
    // Far past that, so a program that ends late still ends within the test.
    static constexpr auto kWaitBound = std::chrono::milliseconds(15000);

    // Takes `name` on the session or system bus for the rest of the run, never answering.
    void silence(test_support::PrivateBus& bus, const std::string& name) {
        silent_.push_back(std::make_unique<test_support::SilentBusName>(bus.address(), name));
    }

    // Runs the program on the xcb platform under an X server of the run's own, where Qt's tray and
    // accessibility bridge exist (the offscreen platform has neither).
    void on_x_server() {
        x_server_ = std::make_unique<XServer>(home_.root() / "xvfb.log");
        ASSERT_FALSE(x_server_->display().empty()) << "Xvfb did not start";
        home_.set_env("QT_QPA_PLATFORM", "xcb");
        home_.set_env("DISPLAY", x_server_->display());
        // On X, Qt loads Mesa's GL driver, which is unloaded at the exit before the leak check: the blocks it
        // kept then read as leaks of an unknown module that no suppression can name (the installed program's
        // first start says the same). Under the sanitizers this program's memory errors are still checked.
        if (const char* sanitizer = std::getenv("ASAN_OPTIONS")) {
            home_.set_env("ASAN_OPTIONS", std::string(sanitizer) + ":detect_leaks=0");
        }
    }
    // Keeps a row's own stand-in under `key` for the rest of the run, or until dropped; the run's buses
    // outlive it.
    template <class T>
    T& keep(const std::string& key, std::unique_ptr<T> stand_in) {
        T& kept = *stand_in;
        kept_[key] = std::shared_ptr<T>(std::move(stand_in));
        return kept;
    }
    template <class T>
    T& kept(const std::string& key) {
        return *static_cast<T*>(kept_.at(key).get());
    }
    // Ends the stand-in kept under `key`, as a daemon that leaves the bus.
    void drop(const std::string& key) { kept_.erase(key); }

    test_support::TempHome& home() { return home_; }
    test_support::PrivateBus& session_bus() { return *session_bus_; }
    test_support::PrivateBus& system_bus() { return *system_bus_; }
    CdpClient& cdp() { return cdp_; }
    Program& program() { return *program_; }
    // From the start to the page's bridge answering.
    [[nodiscard]] std::chrono::milliseconds page_took() const { return page_took_; }
    using ProgramTest::invoke;
    std::string invoke(const std::string& command, const nlohmann::json& args = {}) {
        return ProgramTest::invoke(cdp_, command, args);
    }

  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        session_bus_.emplace(home_.root() / "buses", "session");
        system_bus_.emplace(home_.root() / "buses", "system");
        ASSERT_TRUE(session_bus_->running() && system_bus_->running());
        home_.set_env("DBUS_SESSION_BUS_ADDRESS", session_bus_->address());
        home_.set_env("DBUS_SYSTEM_BUS_ADDRESS", system_bus_->address());
        GetParam().prepare(*this);
    }

    void TearDown() override {
        program_.reset();
        kept_.clear();
        silent_.clear();
        x_server_.reset();
        system_bus_.reset();
        session_bus_.reset();
    }

    // Starts the program and attaches to its page; false, with the test failed, when either fails.
    bool start_program() {
        const auto started = std::chrono::steady_clock::now();
        program_ = start_attached(cdp_, {}, "run.log");
        page_took_ =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        return program_ != nullptr;
    }

  private:
    std::optional<test_support::PrivateBus> session_bus_;
    std::optional<test_support::PrivateBus> system_bus_;
    std::vector<std::unique_ptr<test_support::SilentBusName>> silent_;
    std::map<std::string, std::shared_ptr<void>> kept_;
    CdpClient cdp_;
    std::unique_ptr<Program> program_;
    std::unique_ptr<XServer> x_server_;
    std::chrono::milliseconds page_took_{};
};

}  // namespace e2e
