/*
 * Sends every GET under the products prefix to one handler, which takes the region from the Host
 * header and the uid from the path, counts the request and picks a reply. A reply set for that
 * pair wins, then a one-row table built from the fallback, then 404. Tests set replies and read
 * counts on their own thread while the handler runs on the server's thread, so both sides take
 * mutex_.
 */
#include "support/fake_battlenet.h"

namespace test_support {

namespace {

constexpr std::string_view kProductsPrefix = "/v2/products/";
constexpr std::string_view kVersionsSuffix = "/versions";

}  // namespace

std::string version_table(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::string text =
        "Region!STRING:0|BuildConfig!HEX:16|CDNConfig!HEX:16|VersionsName!String:0\n## seqn = 1\n";
    for (const auto& [region, build] : rows) {
        text += region + "|" + build + "|cdn0|1.0\n";
    }
    return text;
}

FakeBattlenet::FakeBattlenet() {
    server_.route("GET", std::string(kProductsPrefix) + "*",
                  [this](const RecordedRequest& request) { return answer(request); });
}

FakeResponse FakeBattlenet::answer(const RecordedRequest& request) {
    // With port 4000, "us.localhost:4000" ends in ".localhost:4000" and leaves the region "us". A
    // host equal to the tail has no region label, so it is turned away like a wrong host, before
    // anything is counted.
    const std::string host = request.header("host").value_or("");
    const std::string expected_tail = ".localhost:" + std::to_string(server_.port());
    const std::string path = request.path();
    if (!host.ends_with(expected_tail) || host.size() == expected_tail.size() ||
        !path.ends_with(kVersionsSuffix)) {
        return FakeResponse{.status = 421, .body = "misdirected"};
    }
    const std::string region = host.substr(0, host.size() - expected_tail.size());
    // For "/v2/products/abc/versions" this takes 25 - 13 - 9 = 3 characters from position 13,
    // giving "abc".
    const std::string uid =
        path.substr(kProductsPrefix.size(), path.size() - kProductsPrefix.size() - kVersionsSuffix.size());
    std::lock_guard lock(mutex_);
    const auto key = std::make_pair(region, uid);
    // Counted before the lookup, so requests that end in the 404 below show up in count() too.
    ++counts_[key];
    ++total_;
    if (const auto it = replies_.find(key); it != replies_.end()) {
        return it->second;
    }
    if (fallback_) {
        return FakeResponse{.status = 200, .body = version_table({{region, *fallback_}})};
    }
    return FakeResponse{.status = 404, .body = "not found"};
}

void FakeBattlenet::reply(const std::string& region, const std::string& uid, FakeResponse response) {
    std::lock_guard lock(mutex_);
    replies_[{region, uid}] = std::move(response);
}

void FakeBattlenet::latest(const std::string& region, const std::string& uid,
                           const std::string& build_config) {
    reply(region, uid, FakeResponse{.status = 200, .body = version_table({{region, build_config}})});
}

void FakeBattlenet::latest_for_all(const std::string& build_config) {
    std::lock_guard lock(mutex_);
    fallback_ = build_config;
}

std::size_t FakeBattlenet::count(const std::string& region, const std::string& uid) const {
    std::lock_guard lock(mutex_);
    // find() leaves the map as it is; a pair never requested reads as 0 without gaining an entry.
    const auto it = counts_.find({region, uid});
    return it == counts_.end() ? 0 : it->second;
}

std::size_t FakeBattlenet::count() const {
    std::lock_guard lock(mutex_);
    return total_;
}

std::string FakeBattlenet::base() const {
    return "http://localhost:" + std::to_string(server_.port());
}

runtime::Endpoints FakeBattlenet::endpoints() const {
    const std::string version = base();
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(closed_port());
    // The lookup captures its strings by value, so it depends on neither this frame nor the fake.
    return runtime::Endpoints::from(
        [version, unreachable](const std::string& name) -> std::optional<std::string> {
            if (name == "LUMENHAVEN_BATTLENET_VERSION_URL") {
                return version;
            }
            if (name == "LUMENHAVEN_BATTLENET_ART_URL") {
                return std::string(kArtBase);
            }
            return unreachable;
        });
}

}  // namespace test_support
