// Feeds arbitrary bytes to the remote server's request-head reader, as a connection's first bytes. Besides
// crashes and sanitizer reports it checks that a complete head ends at the first blank line of the buffer
// and that a head read from invalid UTF-8 is refused.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "remote/server/head.h"
#include "runtime/text/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    using Outcome = remote::server::HeadScan::Outcome;
    const auto scan = remote::server::scan_head(bytes);
    if (scan.outcome == Outcome::complete && scan.head_length != bytes.find("\r\n\r\n")) {
        std::abort();
    }
    const auto head = scan.outcome == Outcome::complete ? bytes.substr(0, scan.head_length) : bytes;
    if (remote::server::parse_head(head) && !runtime::unicode::is_valid_utf8(head)) {
        std::abort();
    }
    return 0;
}
