#pragma once
// The product web service as a loopback fake. Out of the box it speaks the service's protocol with state of
// its own: device codes that stay pending until approved, tokens that unlock the account, machine reports
// kept per client id (put, list, delete) and error reports collected. Any route can be scripted instead
// (replies used in order, the last repeating), and every request is recorded with its headers and body.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "runtime/http/endpoints.h"
#include "support/fake_http_server.h"

namespace test_support {

class FakeProduct {
  public:
    FakeProduct();

    // Scripted replies for METHOD PATH (exact path) instead of the built-in behaviour.
    void script(const std::string& method, const std::string& path, std::vector<FakeResponse> replies);
    void reply(const std::string& method, const std::string& path, unsigned status, std::string body = "") {
        script(method, path, {FakeResponse{.status = status, .body = std::move(body)}});
    }

    // Approves a device code: its next poll answers "approved" with a new token.
    void approve(const std::string& device_code);
    // Every code is approved after this many "pending" polls (none: only approve() approves).
    void auto_approve_after(std::optional<int> polls);
    // The account that an issued token unlocks.
    void set_account(std::string steam_id, std::vector<std::string> features);
    // The Steam Web API key the machine and error routes accept (none: any non-empty key).
    void require_api_key(std::optional<std::string> key);
    // Revokes every issued token: the account route answers 401.
    void revoke_tokens();

    [[nodiscard]] std::vector<RecordedRequest> requests() const { return server_.requests(); }
    // Requests to METHOD PATH (path without query), in order.
    [[nodiscard]] std::vector<RecordedRequest> requests(const std::string& method,
                                                        const std::string& path) const;
    // The polls held, in creation order (JSON texts).
    [[nodiscard]] std::vector<std::string> polls() const;
    // Seeds the installation sizes that the service holds for an app (as if reported by that many clients).
    void set_installation_sizes(std::uint32_t app_id, std::vector<std::uint64_t> sizes);
    // Sizes held for an app, one per client id that reported it.
    [[nodiscard]] std::vector<std::uint64_t> installation_sizes(std::uint32_t app_id) const;

    // Machine reports held, by client id (the stored JSON bodies).
    [[nodiscard]] std::map<std::string, std::string> machines() const;

    // An endpoints table whose product entry points here.
    [[nodiscard]] runtime::Endpoints endpoints() const;
    [[nodiscard]] std::string base_url() const { return server_.url(); }
    [[nodiscard]] FakeHttpServer& server() { return server_; }

  private:
    struct Script {
        std::vector<FakeResponse> replies;
        std::size_t next = 0;
    };
    struct Code {
        int polls = 0;
        bool approved = false;
        bool redeemed = false;
    };

    void install();
    std::optional<FakeResponse> scripted(const RecordedRequest& request);
    FakeResponse handle(const RecordedRequest& request);
    FakeResponse device_code(const RecordedRequest& request);
    FakeResponse device_token(const RecordedRequest& request);
    FakeResponse account(const RecordedRequest& request);
    FakeResponse machines_route(const RecordedRequest& request);
    FakeResponse polls_route(const RecordedRequest& request);
    FakeResponse installation_route(const RecordedRequest& request);
    bool key_accepted(const RecordedRequest& request) const;

    mutable std::mutex mutex_;               // guards every member below
    std::map<std::string, Script> scripts_;  // "METHOD PATH"
    std::map<std::string, Code> codes_;
    std::vector<std::string> tokens_;
    std::optional<int> auto_approve_;
    std::string steam_id_ = "76561197960287930";
    std::vector<std::string> features_{"lighting"};
    std::optional<std::string> api_key_;
    std::map<std::string, std::string> machines_;
    std::vector<std::string> poll_ids_;                                            // creation order
    std::map<std::string, std::string> polls_by_id_;                               // JSON texts
    std::map<std::uint32_t, std::map<std::string, std::uint64_t>> installations_;  // app -> client id -> size
    int issued_ = 0;

    FakeHttpServer server_;
};

}  // namespace test_support
