#pragma once
// How a body or a component reaches the error log without depending on it.

#include <functional>
#include <string_view>

namespace runtime {

// Appends (code, module) to the error log; never fails towards its caller.
using Recorder = std::function<void(std::string_view code, std::string_view module)>;

}  // namespace runtime
