// The desktop-waits row of the files the shell reads: a FIFO where the window-state file is expected. The
// window is made (and the page shown) without waiting on it, as when there is no such file.
#include <filesystem>
#include <string>

#include "context/identity.h"
#include "desktop_waits.h"
#include "support/fifo.h"

namespace e2e {
namespace {

// Where the program keeps its window state in the run's home.
std::filesystem::path window_state_file(DesktopWaits& run) {
    return run.home().config_home() / std::string(context::kIdentifier) / ".window-state.json";
}

DesktopWaitRow fifo_window_state() {
    return DesktopWaitRow{
        .name = "FifoWindowState",
        // The FIFO outlives the object: only the file is needed.
        .prepare = [](DesktopWaits& run) { const test_support::Fifo fifo(window_state_file(run)); },
        .provoke = [](DesktopWaits& run) -> ::testing::AssertionResult {
            const std::string answer = run.invoke("settings_get");
            if (!answer.starts_with("resolved ")) {
                return ::testing::AssertionFailure() << "settings_get: " << answer;
            }
            return ::testing::AssertionSuccess();
        },
    };
}

INSTANTIATE_TEST_SUITE_P(Files, DesktopWaits, ::testing::Values(fifo_window_state()), row_name);

}  // namespace
}  // namespace e2e
