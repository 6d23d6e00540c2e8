#pragma once
// The page's lighting commands: game themes, calibration, preview, selection and status (on the main
// thread), and discovery, the Govee key, wallpaper colours and automatic palettes (on the runtime). Every
// one but lighting_status reads its inputs, then asks the gate; with the gate closed none of them reads,
// writes or sends anything.

#include <functional>
#include <string_view>
#include <vector>

#include "runtime/command/command_row.h"

namespace runtime {
class HttpClient;
class Runtime;
}  // namespace runtime

namespace lighting {

// The error log's module text of a failed database write.
inline constexpr std::string_view kModule = "lighting";

struct Deps {
    // Asked on every call; nothing keeps its answer.
    std::function<bool()> gate;
    // Runs the blocking steps and the art downloads' tasks.
    runtime::Runtime& runtime;
    // The art downloads of the automatic palettes.
    runtime::HttpClient& http;
};

// Everything `deps` refers to outlives the rows.
[[nodiscard]] std::vector<runtime::CommandRow> commands(const Deps& deps);

}  // namespace lighting
