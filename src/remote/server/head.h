#pragma once
// The request head of a connection's first bytes: where it ends and what it says. Plain functions over the
// bytes read so far; the socket side is in connection.cpp.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace remote::server {

// Bytes asked for per read.
inline constexpr std::size_t kReadSize = 1024;
// An unterminated head longer than this ends the connection.
inline constexpr std::size_t kHeadLimit = 8192;

struct RequestHead {
    std::string method;
    // As sent, query included.
    std::string path;
    // The token of the last Authorization header when it was a Bearer one.
    std::optional<std::string> bearer;
    // The last Upgrade header said "websocket".
    bool upgrade = false;
};

// Where the head's blank line starts in `buffer`, searched from the start. `more` when the reader should
// read on; `failed` when the buffer is past the limit without a blank line.
struct HeadScan {
    enum class Outcome { complete, more, failed } outcome = Outcome::more;
    std::size_t head_length = 0;
};
[[nodiscard]] HeadScan scan_head(std::string_view buffer);

// Parses a head (without its terminating blank line). None when it is not UTF-8 or the request line has no
// space.
[[nodiscard]] std::optional<RequestHead> parse_head(std::string_view head);

}  // namespace remote::server
