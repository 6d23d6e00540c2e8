#pragma once
// The page's files as compiled into the program; defined by the generated library lumenhaven_page, which
// only the program links (tests use their own tables).

#include <span>

#include "context/assets.h"

namespace context {

[[nodiscard]] std::span<const EmbeddedFile> embedded_page_files();

}  // namespace context
