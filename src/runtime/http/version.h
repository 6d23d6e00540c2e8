#pragma once
// The program's version. The build writes its definition from the CMake project version (version.cpp.in),
// so the product and its tests read this one text.

#include <string_view>

namespace runtime {

extern const std::string_view kVersion;

}  // namespace runtime
