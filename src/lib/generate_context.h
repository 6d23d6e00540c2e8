#pragma once
// Builds the application context from constants. The page's file table is generated at build time into a
// library of its own; the program passes it in (tests pass a fixture table).

#include <span>

#include "context/app_context.h"

namespace lib {

[[nodiscard]] context::AppContext generate_context(std::span<const context::EmbeddedFile> page_files);

}  // namespace lib
