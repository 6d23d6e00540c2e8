#pragma once
// The text of OpenSSL's latest error, for failures that report it.

#include <string>

namespace runtime::openssl {

// The earliest error queued on this thread as OpenSSL words it, or `fallback` when none is queued. Empties
// the queue, so a later failure does not report this one.
[[nodiscard]] std::string last_error(const char* fallback);

}  // namespace runtime::openssl
