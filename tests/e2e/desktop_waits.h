#pragma once
// The quit while the desktop around the program does not answer: each row puts a stand-in in a daemon's
// place (a name on the run's session or system bus that never answers, a file that never ends), brings
// the program to wait on it, and the quit signal must still end the program at once, by itself, with
// nothing left behind but what the row says it leaves (a link's opener, which is the user's).
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "program_fixture.h"
#include "support/private_bus.h"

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
    static constexpr auto kQuitLimit = std::chrono::milliseconds(1500);
    // Far past that, so a program that ends late still ends within the test.
    static constexpr auto kWaitBound = std::chrono::milliseconds(15000);
    // What the exit prints when a component outlived its bound and the process ended under it.
    static constexpr std::string_view kLeftRunning = "quitting while still running";

    // Takes `name` on the session or system bus for the rest of the run, never answering.
    void silence(test_support::PrivateBus& bus, const std::string& name) {
        silent_.push_back(std::make_unique<test_support::SilentBusName>(bus.address(), name));
    }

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
        silent_.clear();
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
    CdpClient cdp_;
    std::unique_ptr<Program> program_;
    std::chrono::milliseconds page_took_{};
};

}  // namespace e2e
