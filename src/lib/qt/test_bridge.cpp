// Built twice (src/main/CMakeLists.txt): as a no-op into the program, and with LUMENHAVEN_TEST_BRIDGE into
// the program that the real-program tests run.
#include "lib/qt/test_bridge.h"

#ifdef LUMENHAVEN_TEST_BRIDGE
#include <cstdlib>
#include <memory>
#include <vector>

#include "remote/tv/tvs.h"
#include "runtime/command/managed_state.h"
#endif

namespace lib::qt {

void apply_test_bridge([[maybe_unused]] runtime::AppHandle& app) {
#ifdef LUMENHAVEN_TEST_BRIDGE
    // Read once during set-up, before other threads touch the environment. A network outside loopback is
    // ignored: a test never scans a real network.
    const char* text = std::getenv("LUMENHAVEN_TV_NETWORK");
    if (text == nullptr) {
        return;
    }
    if (const auto network = remote::tv::loopback_network(text)) {
        auto config = std::make_shared<remote::tv::TvConfig>();
        config->networks = [network = *network] { return std::vector<remote::tv::LocalNetwork>{network}; };
        app.states().manage(config);
    }
#endif
}

}  // namespace lib::qt
