/*
 * Plays the OpenID provider over a loopback HTTP server and remembers what it vouched for. A GET
 * to the login path ends in assertion(), which stores the issued fields under their nonce; a POST
 * to the same path ends in check(), which looks the nonce up and compares the fields. Tests steer
 * both through the configured user and scripted replies, which share one mutex with the records.
 */
#include "support/fake_openid.h"

#include <algorithm>

#include "runtime/text/percent_encoding.h"
#include "support/fake_steam.h"

namespace test_support {

namespace {

constexpr const char* kNs = "http://specs.openid.net/auth/2.0";
// Names in this list go without their "openid." prefix.
constexpr const char* kSigned =
    "signed,op_endpoint,claimed_id,identity,return_to,response_nonce,assoc_handle";

// A repeated name keeps its last value: from a=1&a=2 the map holds 2.
std::map<std::string, std::string> as_map(const QueryPairs& pairs) {
    std::map<std::string, std::string> out;
    for (const auto& [k, v] : pairs) {
        out[k] = v;
    }
    return out;
}

}  // namespace

std::string form_body(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    for (const auto& [k, v] : pairs) {
        if (!out.empty()) {
            out.push_back('&');
        }
        out.append(runtime::percent_encoding::encode_component(k))
            .append("=")
            .append(runtime::percent_encoding::encode_component(v));
    }
    return out;
}

FakeOpenId::FakeOpenId() {
    server_.route("GET", "/openid/login", [this](const RecordedRequest& request) { return login(request); });
    server_.route("POST", "/openid/login", [this](const RecordedRequest& request) {
        return check(as_map(decode_query(request.body)));
    });
}

void FakeOpenId::set_user(std::string steam_id) {
    std::lock_guard lock(mutex_);
    steam_id_ = std::move(steam_id);
}

void FakeOpenId::script_check(std::vector<FakeResponse> replies) {
    std::lock_guard lock(mutex_);
    scripted_ = std::move(replies);
    // Starts the new script at its first reply; an empty script brings the real check back.
    next_ = 0;
}

std::map<std::string, std::string> FakeOpenId::assertion(const std::string& return_to) {
    std::lock_guard lock(mutex_);
    const std::string claimed = base() + "/id/" + steam_id_;
    // The counter makes each nonce different, and so each key of issued_.
    const std::string nonce = "2026-12-14T12:00:00Z" + std::to_string(++counter_);
    std::map<std::string, std::string> out{
        {"openid.ns", kNs},
        {"openid.mode", "id_res"},
        {"openid.op_endpoint", login_endpoint()},
        {"openid.claimed_id", claimed},
        {"openid.identity", claimed},
        {"openid.return_to", return_to},
        {"openid.response_nonce", nonce},
        {"openid.assoc_handle", "1234567890"},
        {"openid.signed", kSigned},
        {"openid.sig", "c2lnLSIgKyBzdHJpbmcgKyAi" + std::to_string(counter_)},
    };
    issued_[nonce] = out;
    return out;
}

// Takes no lock itself, since assertion() locks mutex_, which is not recursive.
FakeResponse FakeOpenId::login(const RecordedRequest& request) {
    const auto q = request.target.find('?');
    const auto params =
        as_map(q == std::string::npos ? QueryPairs{} : decode_query(request.target.substr(q + 1)));
    const auto mode = params.find("openid.mode");
    const auto back = params.find("openid.return_to");
    if (mode == params.end() || mode->second != "checkid_setup" || back == params.end()) {
        return FakeResponse{.status = 400, .body = "bad request"};
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& entry : assertion(back->second)) {
        pairs.push_back(entry);
    }
    // A return_to that already has a query is extended: /cb?x=1 goes on with &, /cb with ?.
    const char separator = back->second.find('?') == std::string::npos ? '?' : '&';
    return FakeResponse{.status = 302,
                        .headers = {{"Location", back->second + separator + form_body(pairs)}}};
}

FakeResponse FakeOpenId::check(const std::map<std::string, std::string>& params) {
    std::lock_guard lock(mutex_);
    checks_.push_back(params);
    if (!scripted_.empty()) {
        // With two replies the calls get replies 0, 1, 1 and so on.
        const std::size_t i = std::min(next_++, scripted_.size() - 1);
        return scripted_[i];
    }
    bool valid = false;
    const auto mode = params.find("openid.mode");
    const auto nonce = params.find("openid.response_nonce");
    if (mode != params.end() && mode->second == "check_authentication" && nonce != params.end()) {
        if (const auto issued = issued_.find(nonce->second); issued != issued_.end()) {
            valid = true;
            for (const auto& [name, value] : issued->second) {
                const auto sent = params.find(name);
                // The mode is left out because the client sends check_authentication where the
                // assertion says id_res. Every other field must come back unchanged, the signature
                // text included; extra parameters are ignored.
                if (name != "openid.mode" && (sent == params.end() || sent->second != value)) {
                    valid = false;
                }
            }
        }
    }
    // The answer is lines of name:value; a refusal is also a 200 and differs only in is_valid.
    std::string body = "ns:";
    body.append(kNs).append("\nis_valid:").append(valid ? "true" : "false").append("\n");
    return FakeResponse{.status = 200, .headers = {{"content-type", "text/plain"}}, .body = std::move(body)};
}

std::vector<std::map<std::string, std::string>> FakeOpenId::checks() const {
    std::lock_guard lock(mutex_);
    return checks_;
}

}  // namespace test_support
