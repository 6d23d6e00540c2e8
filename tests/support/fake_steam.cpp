/*
 * Serves Steam GET paths from a loopback server, either from scripted reply lists or from a
 * catalogue of store items, and decodes recorded requests so tests can inspect them. Scripts sit
 * in one list under mutex_, and the scripted handlers look their path up there on each request, so
 * the reply position carries over between requests. The catalogue handler holds its items itself
 * and takes no lock. Both it and the tests read the wanted app ids through requested_app_ids.
 */
#include "support/fake_steam.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "runtime/text/percent_encoding.h"

namespace test_support {

QueryPairs decode_query(std::string_view query) {
    return runtime::percent_encoding::decode_form_pairs(query, runtime::percent_encoding::EmptyPieces::keep);
}

std::string SteamRequest::param(std::string_view key) const {
    for (const auto& [k, v] : query) {
        if (k == key) {
            return v;
        }
    }
    return "<absent>";
}

FakeSteam::FakeSteam() = default;

void FakeSteam::script(std::string_view path, std::vector<FakeResponse> replies) {
    {
        const std::lock_guard lock(mutex_);
        bool found = false;
        for (auto& [p, s] : scripts_) {
            if (p == path) {
                // Starting again at 0 makes a rescripted path begin with its first new reply.
                // Paths are unique in the list, so the replies are moved from only once.
                s = Script{std::move(replies), 0};
                found = true;
            }
        }
        if (!found) {
            scripts_.emplace_back(std::string(path), Script{std::move(replies), 0});
        }
    }
    // Registered after the lock above is released, since the handler takes the same mutex. It
    // captures its own copy of the path because the view may not outlive this call.
    server_.route("GET", std::string(path), [this, p = std::string(path)](const RecordedRequest&) {
        const std::lock_guard lock(mutex_);
        for (auto& [name, s] : scripts_) {
            if (name == p && !s.replies.empty()) {
                // With two replies, successive requests use indexes 0, 1, 1 and so on. The empty
                // check above keeps size() - 1 from wrapping.
                const std::size_t i = std::min(s.next, s.replies.size() - 1);
                ++s.next;
                return s.replies[i];
            }
        }
        return FakeResponse{.status = 404, .body = "unscripted"};
    });
}

void FakeSteam::store_catalogue(std::map<std::uint32_t, std::string> items,
                                std::chrono::milliseconds latency) {
    {
        const std::lock_guard lock(mutex_);
        std::erase_if(scripts_, [](const auto& entry) { return entry.first == kStoreItems; });
    }
    server_.route("GET", std::string(kStoreItems),
                  [items = std::move(items), latency](const RecordedRequest& request) {
                      return FakeResponse{
                          .status = 200, .body = store_items_body(items, request.target), .delay = latency};
                  });
}

std::string store_items_body(const std::map<std::uint32_t, std::string>& catalogue, std::string_view target) {
    // Without a '?', q is npos, so the substr below takes the whole target as the path.
    const auto q = target.find('?');
    const SteamRequest request{
        std::string(target.substr(0, q)),
        q == std::string_view::npos ? QueryPairs{} : decode_query(target.substr(q + 1)),
        {}};
    std::string body = R"({"response":{"store_items":[)";
    bool first = true;
    for (const std::uint32_t id : FakeSteam::requested_app_ids(request)) {
        const auto it = catalogue.find(id);
        if (it == catalogue.end()) {
            continue;
        }
        // The comma depends on items written, not ids seen: ids 10, 20, 30 with 20 missing give
        // two items and one comma.
        body += (first ? "" : ",") + it->second;
        first = false;
    }
    return body + "]}}";
}

std::vector<std::uint32_t> FakeSteam::requested_app_ids(const SteamRequest& request) {
    std::vector<std::uint32_t> ids;
    // Parsing without exceptions turns malformed text, including the "<absent>" of a missing
    // parameter, into a discarded value and so an empty list.
    const auto input = nlohmann::json::parse(request.param("input_json"), nullptr, false);
    if (input.is_discarded() || !input.contains("ids") || !input["ids"].is_array()) {
        return ids;
    }
    for (const auto& entry : input["ids"]) {
        if (entry.is_object() && entry.contains("appid") && entry["appid"].is_number_unsigned()) {
            ids.push_back(entry["appid"].get<std::uint32_t>());
        }
    }
    return ids;
}

std::vector<SteamRequest> FakeSteam::requests(std::string_view path) const {
    std::vector<SteamRequest> out;
    for (const auto& r : server_.requests()) {
        if (r.path() != path) {
            continue;
        }
        const auto q = r.target.find('?');
        out.push_back(SteamRequest{
            r.path(),
            q == std::string::npos ? QueryPairs{} : decode_query(std::string_view(r.target).substr(q + 1)),
            r.headers});
    }
    return out;
}

runtime::Endpoints FakeSteam::endpoints() const {
    const std::string base = server_.url();
    return runtime::Endpoints::from([base](const std::string& name) -> std::optional<std::string> {
        if (name.starts_with("LUMENHAVEN_STEAM_")) {
            return base;
        }
        return std::nullopt;
    });
}

}  // namespace test_support
