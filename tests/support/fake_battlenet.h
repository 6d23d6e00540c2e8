#pragma once
// Battle.net's version service as a loopback fake. With the base http://localhost:PORT, requests go to
// http://<region>.localhost:PORT/v2/products/<uid>/versions (curl resolves every name under localhost to
// loopback); the fake reads the region from the Host header, answers from its table per (region, uid)
// (404 for anything not in it, 421 for a host that is not <label>.localhost) and counts requests.

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/http/endpoints.h"
#include "support/fake_http_server.h"

namespace test_support {

// A version table as the service writes it: a comment, a typed header, one row per (region, build config).
[[nodiscard]] std::string version_table(const std::vector<std::pair<std::string, std::string>>& rows);

class FakeBattlenet {
  public:
    static constexpr std::string_view kArtBase = "http://art.localhost/boxart";

    FakeBattlenet();

    // The reply for (region, uid); replaces an earlier one.
    void reply(const std::string& region, const std::string& uid, FakeResponse response);
    // A 200 reply with a table of one row: the region and its build config.
    void latest(const std::string& region, const std::string& uid, const std::string& build_config);

    // For every (region, uid) without a reply of its own: a table naming `build_config` for the region.
    void latest_for_all(const std::string& build_config);

    // Requests for (region, uid) so far, and for everything.
    [[nodiscard]] std::size_t count(const std::string& region, const std::string& uid) const;
    [[nodiscard]] std::size_t count() const;

    // "http://localhost:PORT".
    [[nodiscard]] std::string base() const;
    // The version service at this fake, the box-art base at kArtBase (named in covers, never fetched), every
    // other base unreachable.
    [[nodiscard]] runtime::Endpoints endpoints() const;
    [[nodiscard]] FakeHttpServer& server() { return server_; }

  private:
    [[nodiscard]] FakeResponse answer(const RecordedRequest& request);

    mutable std::mutex mutex_;  // guards replies_ and counts_
    std::map<std::pair<std::string, std::string>, FakeResponse> replies_;
    std::map<std::pair<std::string, std::string>, std::size_t> counts_;
    std::size_t total_ = 0;
    std::optional<std::string> fallback_;
    // Last: its thread runs the route, which uses the members above, so it stops before they go.
    FakeHttpServer server_;
};

}  // namespace test_support
