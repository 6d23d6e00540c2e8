#pragma once
// The television's control protocol client: plain HTTP to port 8060 of a LAN address, each request bounded
// as a whole by one time limit. Deliberately not the shared outside-services client: that one honours an
// environment proxy and follows redirects, and the launch URL carries a device token that must reach only
// the television.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace remote::tv {

inline constexpr std::uint16_t kControlPort = 8060;
inline constexpr std::chrono::milliseconds kRequestLimit{2500};
// A longer body counts as a failed read.
inline constexpr std::size_t kBodyCap = std::size_t{64} * 1024;

struct TvReply {
    unsigned status = 0;
    std::string body;
};

struct TvTarget {
    std::uint32_t address = 0;  // host byte order
    std::uint16_t port = kControlPort;
    std::chrono::milliseconds limit = kRequestLimit;
};

// GET `path`; none on any transport failure, the time limit or a body over the cap.
[[nodiscard]] boost::asio::awaitable<std::optional<TvReply>> tv_get(TvTarget target, std::string path);
// POST `path_and_query` with an empty body (Content-Length 0); none as for tv_get.
[[nodiscard]] boost::asio::awaitable<std::optional<TvReply>> tv_post(TvTarget target,
                                                                     std::string path_and_query);

}  // namespace remote::tv
