#pragma once
// What only a test build of the program (LUMENHAVEN_TEST_BRIDGE) takes from its environment: the network
// its real-program tests put their fake televisions on. In the program itself this does nothing.

#include "runtime/command/app_handle.h"

namespace lib::qt {

void apply_test_bridge(runtime::AppHandle& app);

}  // namespace lib::qt
