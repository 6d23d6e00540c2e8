#pragma once
// Steam's OpenID 2.0 provider as a loopback fake, under the base "<server>/openid". Its login endpoint
// answers checkid_setup with a redirect to return_to carrying a positive assertion for the configured user,
// as the real provider does once the user has signed in; check_authentication confirms exactly the
// assertions it issued ("is_valid:true") and nothing else ("is_valid:false"). The confirmation can be
// scripted instead, and every request is recorded.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_http_server.h"

namespace test_support {

class FakeOpenId {
  public:
    FakeOpenId();

    // "http://127.0.0.1:PORT/openid": the base the endpoints table takes; the public base instead once set.
    [[nodiscard]] std::string base() const {
        return public_base_.empty() ? server_.url("/openid") : public_base_;
    }
    // The server's own port, for a front that serves it under another base.
    [[nodiscard]] std::uint16_t port() const { return server_.port(); }
    // The base users and the program reach the provider under (e.g. an https front of this server); its
    // assertions name it. Set before the first request.
    void set_public_base(std::string base) { public_base_ = std::move(base); }
    [[nodiscard]] std::string login_endpoint() const { return base() + "/login"; }
    [[nodiscard]] std::string identity(const std::string& steam_id) const {
        return base() + "/id/" + steam_id;
    }

    // The user whose assertion the login endpoint issues.
    void set_user(std::string steam_id);
    // Replies to check_authentication instead of the real check (used in order, the last repeating).
    void script_check(std::vector<FakeResponse> replies);

    // A positive assertion for `return_to`, as the redirect carries it (parameter names and values), signed
    // over the usual fields and remembered, so check_authentication confirms it.
    [[nodiscard]] std::map<std::string, std::string> assertion(const std::string& return_to);

    // The check_authentication requests received, their bodies decoded.
    [[nodiscard]] std::vector<std::map<std::string, std::string>> checks() const;

  private:
    FakeResponse login(const RecordedRequest& request);
    FakeResponse check(const std::map<std::string, std::string>& params);

    mutable std::mutex mutex_;  // guards every member below
    std::string steam_id_ = "76561197960287930";
    std::map<std::string, std::map<std::string, std::string>> issued_;  // nonce -> assertion
    std::vector<std::map<std::string, std::string>> checks_;
    std::vector<FakeResponse> scripted_;
    std::size_t next_ = 0;
    int counter_ = 0;
    std::string public_base_;

    FakeHttpServer server_;
};

// application/x-www-form-urlencoded: pairs in the given order.
[[nodiscard]] std::string form_body(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace test_support
