#pragma once
// The page's commands: every module's rows, concatenated. A name without a row is answered
// "Command NAME not found", so only commands whose modules exist have rows.

#include <vector>

#include "lib/long_lived.h"
#include "runtime/command/command_row.h"

namespace lib {

// The rows hold references into `objects`, which must outlive them.
[[nodiscard]] std::vector<runtime::CommandRow> command_rows(const LongLived& objects);

}  // namespace lib
