/*
 * Plays the product's web service in memory: device sign-in, account, machine reports,
 * installation sizes and polls. Every route leads to handle(), which locks mutex_, tries a
 * scripted reply and then picks a handler by path; the handlers rely on that lock and take none
 * themselves. A device code becomes a token once approved, and the account and poll routes ask for
 * such a token, while the machine and installation routes ask for an API key. The setters that
 * tests call lock the same mutex.
 */
#include "support/fake_product.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace test_support {

namespace {

constexpr const char* kJson = "application/json";

FakeResponse json_reply(unsigned status, const nlohmann::ordered_json& body) {
    return FakeResponse{.status = status, .headers = {{"content-type", kJson}}, .body = body.dump()};
}

// Only the exact content type counts: application/json with a charset after it gives nullopt, as
// do text that does not parse and JSON other than an object, such as [].
std::optional<nlohmann::json> json_body(const RecordedRequest& request) {
    if (request.header("content-type") != std::optional<std::string>(kJson)) {
        return std::nullopt;
    }
    auto parsed = nlohmann::json::parse(request.body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return std::nullopt;
    }
    return parsed;
}

std::optional<std::string> bearer(const RecordedRequest& request) {
    const auto value = request.header("authorization");
    // The prefix is 7 characters long, so a size of 7 means an empty token. "Bearer tok-2" gives
    // "tok-2".
    if (!value || !value->starts_with("Bearer ") || value->size() == 7) {
        return std::nullopt;
    }
    return value->substr(7);
}

}  // namespace

FakeProduct::FakeProduct() {
    install();
}

void FakeProduct::install() {
    // One handler serves every route, because scripts and locking are dealt with there; method and
    // path are looked at again inside.
    const auto handler = [this](const RecordedRequest& request) { return handle(request); };
    server_.route("POST", "/lumenhaven/device/code", handler);
    server_.route("POST", "/lumenhaven/device/token", handler);
    server_.route("GET", "/lumenhaven/account", handler);
    server_.route("PUT", "/lumenhaven/machine", handler);
    server_.route("GET", "/lumenhaven/machines", handler);
    server_.route("POST", "/lumenhaven/error", handler);
    server_.route("DELETE", "/lumenhaven/machines/*", handler);
    server_.route("GET", "/lumenhaven/polls", handler);
    server_.route("POST", "/lumenhaven/polls", handler);
    server_.route("GET", "/lumenhaven/polls/*", handler);
    server_.route("POST", "/lumenhaven/polls/*", handler);
    server_.route("PUT", "/lumenhaven/polls/*", handler);
    server_.route("POST", "/lumenhaven/installation", handler);
    server_.route("GET", "/lumenhaven/installation/*", handler);
}

// Replaces all samples of the app, also those that clients reported; a later report adds to the
// seeded ones.
void FakeProduct::set_installation_sizes(std::uint32_t app_id, std::vector<std::uint64_t> sizes) {
    std::lock_guard lock(mutex_);
    auto& held = installations_[app_id];
    held.clear();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        held["seeded-" + std::to_string(i)] = sizes[i];
    }
}

std::vector<std::uint64_t> FakeProduct::installation_sizes(std::uint32_t app_id) const {
    std::lock_guard lock(mutex_);
    std::vector<std::uint64_t> out;
    if (const auto it = installations_.find(app_id); it != installations_.end()) {
        for (const auto& [client, size] : it->second) {
            out.push_back(size);
        }
    }
    return out;
}

FakeResponse FakeProduct::installation_route(const RecordedRequest& request) {
    if (!key_accepted(request)) {
        return FakeResponse{.status = 401};
    }
    if (request.method == "POST") {
        const auto body = json_body(request);
        const auto client_id = request.header("x-client-id");
        if (!client_id || !body || !body->contains("app_id") || !body->contains("size_bytes") ||
            !(*body)["app_id"].is_number_unsigned() || !(*body)["size_bytes"].is_number_unsigned()) {
            return FakeResponse{.status = 400};
        }
        // Held per client, so a second report from one client replaces its first and the sample
        // count stays.
        installations_[(*body)["app_id"].get<std::uint32_t>()][*client_id] =
            (*body)["size_bytes"].get<std::uint64_t>();
        return FakeResponse{.status = 201, .body = "{}"};
    }
    const std::string path = request.path();
    const std::string id_text = path.substr(path.rfind('/') + 1);
    std::uint32_t app_id = 0;
    try {
        // stoul throws on text without a leading number and on values too large for it; both end
        // as 404.
        app_id = static_cast<std::uint32_t>(std::stoul(id_text));
    } catch (const std::exception&) {
        return FakeResponse{.status = 404};
    }
    const auto it = installations_.find(app_id);
    if (it == installations_.end() || it->second.empty()) {
        return FakeResponse{.status = 404};
    }
    std::vector<std::uint64_t> sizes;
    for (const auto& [client, size] : it->second) {
        sizes.push_back(size);
    }
    std::sort(sizes.begin(), sizes.end());
    // The list has at least one entry here. An even count takes the upper of the two middle
    // values: 10, 20, 30, 40 gives 30.
    const std::uint64_t median = sizes[sizes.size() / 2];
    nlohmann::json out{{"app_id", app_id},
                       {"size_bytes_median", median},
                       {"sample_count", sizes.size()},
                       {"last_updated", nullptr}};
    return FakeResponse{.status = 200, .body = out.dump()};
}

void FakeProduct::script(const std::string& method, const std::string& path,
                         std::vector<FakeResponse> replies) {
    {
        std::lock_guard lock(mutex_);
        // Scripting the same method and path again starts over at the first reply. An empty list
        // leaves the request to the ordinary handler.
        scripts_[method + " " + path] = Script{std::move(replies), 0};
    }
    // Registered as well, so that a path install() does not know can be scripted.
    server_.route(method, path, [this](const RecordedRequest& request) { return handle(request); });
}

void FakeProduct::approve(const std::string& device_code) {
    std::lock_guard lock(mutex_);
    // Approve after the code was issued: device_code() puts a fresh Code under the same name,
    // which drops an earlier approval.
    codes_[device_code].approved = true;
}

// With 2, a code gets two pending answers and the third poll approves it; nullopt leaves approval
// to approve().
void FakeProduct::auto_approve_after(std::optional<int> polls) {
    std::lock_guard lock(mutex_);
    auto_approve_ = polls;
}

// Applies to tokens already handed out as well, since account() reads these fields at each
// request.
void FakeProduct::set_account(std::string steam_id, std::vector<std::string> features) {
    std::lock_guard lock(mutex_);
    steam_id_ = std::move(steam_id);
    features_ = std::move(features);
}

void FakeProduct::require_api_key(std::optional<std::string> key) {
    std::lock_guard lock(mutex_);
    api_key_ = std::move(key);
}

// Redeemed codes stay redeemed, so a client has to go through a new device code to get back in.
// API keys are unaffected.
void FakeProduct::revoke_tokens() {
    std::lock_guard lock(mutex_);
    tokens_.clear();
}

std::vector<RecordedRequest> FakeProduct::requests(const std::string& method, const std::string& path) const {
    std::vector<RecordedRequest> out;
    for (auto& request : server_.requests()) {
        if (request.method == method && request.path() == path) {
            out.push_back(std::move(request));
        }
    }
    return out;
}

std::vector<std::string> FakeProduct::polls() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& id : poll_ids_) {
        // poll_ids_ keeps the order of creation and polls_by_id_ the text; polls_route() fills
        // both together, so at() finds each id.
        out.push_back(polls_by_id_.at(id));
    }
    return out;
}

std::map<std::string, std::string> FakeProduct::machines() const {
    std::lock_guard lock(mutex_);
    return machines_;
}

runtime::Endpoints FakeProduct::endpoints() const {
    const std::string base = server_.url();
    // base is copied into the lambda, which therefore does not depend on this object.
    return runtime::Endpoints::from([base](const std::string& name) -> std::optional<std::string> {
        if (name == "LUMENHAVEN_PRODUCT_API_URL") {
            return base;
        }
        return std::nullopt;
    });
}

// Needs mutex_ held. The index stops at the last reply: three replies are used as 0, 1, 2, 2.
std::optional<FakeResponse> FakeProduct::scripted(const RecordedRequest& request) {
    const auto it = scripts_.find(request.method + " " + request.path());
    if (it == scripts_.end() || it->second.replies.empty()) {
        return std::nullopt;
    }
    Script& script = it->second;
    const std::size_t i = std::min(script.next, script.replies.size() - 1);
    ++script.next;
    return script.replies[i];
}

FakeResponse FakeProduct::handle(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    // Scripts come before any token or key check, so a scripted reply reaches an unauthorised
    // client as well.
    if (auto reply = scripted(request)) {
        return *reply;
    }
    const std::string path = request.path();
    if (path == "/lumenhaven/device/code") {
        return device_code(request);
    }
    if (path == "/lumenhaven/device/token") {
        return device_token(request);
    }
    if (path == "/lumenhaven/account") {
        return account(request);
    }
    if (path == "/lumenhaven/polls" || path.starts_with("/lumenhaven/polls/")) {
        return polls_route(request);
    }
    if (path.starts_with("/lumenhaven/installation")) {
        return installation_route(request);
    }
    return machines_route(request);
}

FakeResponse FakeProduct::device_code(const RecordedRequest& request) {
    const auto body = json_body(request);
    if (!body || !body->contains("name") || !body->contains("platform")) {
        return FakeResponse{.status = 400};
    }
    // issued_ numbers codes, tokens and polls alike: a first code dc-1 that is redeemed next gives
    // tok-2.
    const std::string n = std::to_string(++issued_);
    const std::string code = "dc-" + n;
    const std::string user_code = "ABCD-" + n;
    codes_[code] = Code{};
    nlohmann::ordered_json out;
    out["deviceCode"] = code;
    out["userCode"] = user_code;
    out["verifyUrl"] = server_.url("/verify");
    out["verifyUrlComplete"] = server_.url("/verify?code=" + user_code);
    out["interval"] = 5;
    out["expiresIn"] = 900;
    return json_reply(200, out);
}

FakeResponse FakeProduct::device_token(const RecordedRequest& request) {
    const auto body = json_body(request);
    if (!body || !body->contains("deviceCode") || !(*body)["deviceCode"].is_string()) {
        return FakeResponse{.status = 400};
    }
    nlohmann::ordered_json out;
    const auto it = codes_.find((*body)["deviceCode"].get<std::string>());
    // An unknown code and one that was already redeemed look the same to the client.
    if (it == codes_.end() || it->second.redeemed) {
        out["status"] = "expired";
        return json_reply(200, out);
    }
    Code& code = it->second;
    if (!code.approved && auto_approve_ && code.polls >= *auto_approve_) {
        code.approved = true;
    }
    ++code.polls;
    if (!code.approved) {
        out["status"] = "pending";
        return json_reply(200, out);
    }
    // A code yields one token; the next poll with it reads as expired.
    code.redeemed = true;
    tokens_.push_back("tok-" + std::to_string(++issued_));
    out["status"] = "approved";
    out["token"] = tokens_.back();
    return json_reply(200, out);
}

FakeResponse FakeProduct::account(const RecordedRequest& request) {
    const auto token = bearer(request);
    if (!token || std::ranges::find(tokens_, *token) == tokens_.end()) {
        return FakeResponse{.status = 401};
    }
    nlohmann::ordered_json out;
    out["steamId"] = steam_id_;
    out["features"] = features_;
    return json_reply(200, out);
}

bool FakeProduct::key_accepted(const RecordedRequest& request) const {
    const auto key = bearer(request);
    // With no key set, any non-empty bearer value passes; its absence is refused either way.
    return key && (!api_key_ || *key == *api_key_);
}

FakeResponse FakeProduct::machines_route(const RecordedRequest& request) {
    // Tested first, so a request with a bad key gets 401 even on an unknown path.
    if (!key_accepted(request)) {
        return FakeResponse{.status = 401};
    }
    const std::string path = request.path();
    const auto client_id = request.header("x-client-id");
    if (request.method == "PUT" && path == "/lumenhaven/machine") {
        if (!client_id || !json_body(request)) {
            return FakeResponse{.status = 400};
        }
        // The text is stored as sent, and one client has one report: the newest.
        machines_[*client_id] = request.body;
        return FakeResponse{.status = 204};
    }
    if (request.method == "POST" && path == "/lumenhaven/error") {
        // Checks the request without keeping it; requests() is where a test sees the reports.
        return FakeResponse{.status = client_id && json_body(request) ? 204u : 400u};
    }
    if (request.method == "GET" && path == "/lumenhaven/machines") {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& [id, report] : machines_) {
            // Does not throw, since the PUT above stores a body only after json_body() parsed it.
            const auto body = nlohmann::ordered_json::parse(report);
            nlohmann::ordered_json machine;
            machine["client_id"] = id;
            machine["machine_name"] = body.value("machine_name", "");
            machine["platform"] = body.value("platform", "");
            // A fixed time keeps the reply the same from run to run.
            machine["updated_at"] = 1'700'000'000;
            machine["games"] = body.value("games", nlohmann::ordered_json::array());
            list.push_back(std::move(machine));
        }
        nlohmann::ordered_json out;
        out["machines"] = std::move(list);
        return json_reply(200, out);
    }
    const std::string prefix = "/lumenhaven/machines/";
    if (request.method == "DELETE" && path.starts_with(prefix)) {
        // Deleting an unknown id is also answered with 204.
        machines_.erase(path.substr(prefix.size()));
        return FakeResponse{.status = 204};
    }
    return FakeResponse{.status = 404};
}

namespace {

// An option as the service keeps it: nobody has ticked, owns or installed it yet; `order` stands in for
// the time it was suggested.
nlohmann::ordered_json poll_option(const nlohmann::json& given, int order) {
    nlohmann::ordered_json option;
    option["appId"] = given.value("appId", 0U);
    option["name"] = given.value("name", "");
    option["voters"] = nlohmann::ordered_json::array();
    option["owners"] = nlohmann::ordered_json::array();
    option["installedBy"] = nlohmann::ordered_json::array();
    option["suggestedAt"] = order;
    return option;
}

// `who` joins the list when `in` holds, and leaves it otherwise.
void mark(nlohmann::ordered_json& list, const std::string& who, bool in) {
    auto& ids = list.get_ref<nlohmann::ordered_json::array_t&>();
    // Erasing first keeps the entry single when a ballot is sent twice. Someone already listed
    // moves to the end: a, b becomes b, a.
    std::erase(ids, nlohmann::ordered_json(who));
    if (in) {
        ids.emplace_back(who);
    }
}

bool holds(const nlohmann::json& body, const char* key, std::uint32_t app_id) {
    // A missing key or a value that is no array counts as holding nothing, so a ballot without
    // appIds takes all votes back.
    const auto it = body.find(key);
    return it != body.end() && it->is_array() && std::ranges::find(*it, nlohmann::json(app_id)) != it->end();
}

// The option with the most voters, the earlier one on a tie; none while nobody has voted.
nlohmann::ordered_json leading(const nlohmann::ordered_json& options) {
    nlohmann::ordered_json leader = nullptr;
    std::size_t most = 0;
    for (const auto& option : options) {
        // Strictly greater keeps the earlier option: 1, 2, 2 voters gives the second.
        if (option["voters"].size() > most) {
            most = option["voters"].size();
            leader = option["appId"];
        }
    }
    return leader;
}

}  // namespace

// A poll is made from the creator's body: its title, time, invitees, first options and "me" (as the
// creator's entry in people, and its only participant); the id is 32 hex digits. Every participant here is
// the token's account: a ballot sets its votes (and the leader), a report its owned and installed games, a
// suggestion adds an option. Closing keeps the leader, or takes the first option when nobody voted; a closed
// poll refuses every change with the reason "closed".
FakeResponse FakeProduct::polls_route(const RecordedRequest& request) {
    const auto token = bearer(request);
    // Asks for a token from device_token(), not the API key.
    if (!token || std::ranges::find(tokens_, *token) == tokens_.end()) {
        return FakeResponse{.status = 401};
    }
    const std::string path = request.path();
    const std::string prefix = "/lumenhaven/polls";
    if (path == prefix && request.method == "GET") {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& id : poll_ids_) {
            list.push_back(nlohmann::ordered_json::parse(polls_by_id_.at(id)));
        }
        return json_reply(200, list);
    }
    if (path == prefix && request.method == "POST") {
        const auto body = json_body(request);
        if (!body) {
            return json_reply(400, {{"reason", "invalid_poll"}});
        }
        // 32 digits and the closing zero byte. A counter of 3 gives 31 zeros and a 3.
        char id[33];
        std::snprintf(id, sizeof id, "%032x", ++issued_);
        nlohmann::ordered_json poll;
        poll["pollId"] = id;
        poll["title"] = body->value("title", "Game night");
        poll["status"] = "open";
        // The key is present in every poll, as null when no time was given.
        poll["sessionAt"] = body->contains("sessionAt") ? body->at("sessionAt") : nlohmann::json(nullptr);
        poll["creatorSteamId"] = steam_id_;
        poll["invitees"] = body->value("invitees", nlohmann::json::array());
        poll["people"] = nlohmann::ordered_json::object();
        if (body->contains("me")) {
            poll["people"][steam_id_] = body->at("me");
        }
        poll["participants"] = nlohmann::ordered_json::array({steam_id_});
        poll["leader"] = nullptr;
        poll["options"] = nlohmann::ordered_json::array();
        for (const auto& given : body->value("options", nlohmann::json::array())) {
            // The size before the push is the order: 0 for the first option, 1 for the next.
            poll["options"].push_back(poll_option(given, static_cast<int>(poll["options"].size())));
        }
        poll["myBallot"] = nlohmann::ordered_json::array();
        poll_ids_.emplace_back(id);
        polls_by_id_[id] = poll.dump();
        return json_reply(201, poll);
    }
    // For /lumenhaven/polls/ab/ballot rest is ab/ballot, id is ab and action is /ballot. min()
    // keeps substr() in range when path is the bare prefix with another method: the id is then
    // empty and ends in 404.
    const std::string rest = path.substr(std::min(path.size(), prefix.size() + 1));
    const std::string id = rest.substr(0, rest.find('/'));
    const std::string action = rest.size() > id.size() ? rest.substr(id.size()) : "";
    const auto it = polls_by_id_.find(id);
    if (it == polls_by_id_.end()) {
        return FakeResponse{.status = 404};
    }
    // Changes go to this copy and are stored at the end, so an early return leaves the poll as it
    // was.
    auto poll = nlohmann::ordered_json::parse(it->second);
    if (request.method == "GET" && action.empty()) {
        return json_reply(200, poll);
    }
    // Below the GET, so a closed poll can still be read; closing twice is refused like any other
    // change.
    if (poll["status"] == "closed") {
        return json_reply(400, {{"reason", "closed"}});
    }
    if (request.method == "POST" && action == "/close") {
        poll["status"] = "closed";
        poll["closedAt"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
        if (poll["leader"].is_null() && !poll["options"].empty()) {
            poll["leader"] = poll["options"][0]["appId"];
        }
    } else if (request.method == "PUT" && (action == "/ballot" || action == "/report")) {
        const auto body = json_body(request);
        if (!body) {
            return json_reply(400, {{"reason", "invalid"}});
        }
        // Each option is set anew from the body, so an app left out of the list loses this
        // account's mark; ids that match no option mark nothing.
        for (auto& option : poll["options"]) {
            const auto app_id = option["appId"].get<std::uint32_t>();
            if (action == "/ballot") {
                mark(option["voters"], steam_id_, holds(*body, "appIds", app_id));
            } else {
                mark(option["owners"], steam_id_, holds(*body, "owned", app_id));
                mark(option["installedBy"], steam_id_, holds(*body, "installed", app_id));
            }
        }
        if (action == "/ballot") {
            poll["myBallot"] = body->value("appIds", nlohmann::json::array());
            // Has to follow the loop, because it counts the voters just marked. A report leaves
            // the leader alone.
            poll["leader"] = leading(poll["options"]);
        }
    } else if (request.method == "POST" && action == "/options") {
        const auto body = json_body(request);
        if (!body || !body->contains("option")) {
            return json_reply(400, {{"reason", "invalid"}});
        }
        poll["options"].push_back(poll_option(body->at("option"), static_cast<int>(poll["options"].size())));
    } else {
        return FakeResponse{.status = 404};
    }
    // Reached by the branches that changed the poll; the reply is the same state that was stored.
    it->second = poll.dump();
    return json_reply(200, poll);
}

}  // namespace test_support
