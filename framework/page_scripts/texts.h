#pragma once
// The texts of the page scripts, compiled in from the .js files of this folder (framework/CMakeLists.txt).

#include <string_view>

namespace framework {

// The page side of the bridge (bridge.js): the body that ipc_script wraps in its closure.
extern const std::string_view kBridgeScript;
// The link opener (opener.js), a script of its own.
extern const std::string_view kOpenerScript;

}  // namespace framework
