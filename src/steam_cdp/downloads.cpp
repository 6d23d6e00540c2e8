/*
 * Turns the queue's JSON into typed records and back. read_downloads checks the outer shape, then
 * read_overview and read_item each fill a record through a Reader, whose failure flag is tested
 * once after the last member. One failure gives nullopt for the whole queue, so a half-filled
 * record is never handed out. to_json repeats the key names used for reading, so a renamed member
 * must be changed on both sides.
 */
#include "steam_cdp/downloads.h"

#include "runtime/text/json.h"

namespace steam_cdp {
namespace {

using nlohmann::json;

// Reads members of one object; the first missing or mistyped member marks the whole read as failed.
class Reader {
  public:
    // Only a reference is kept, so the object must outlive the reader. A value that is not an
    // object starts out as failed, which makes each later read return at once.
    explicit Reader(const json& object) : object_(object), ok_(object.is_object()) {}

    // Ask after the last read: the flag is only ever cleared, so one answer covers all the members
    // read before it.
    [[nodiscard]] bool ok() const { return ok_; }

    // The type of `out` sets the accepted range. For percent, a std::uint8_t, a value of 300 does
    // not fit and fails the read.
    template <class T>
    void integer(const char* key, T& out) {
        const json* member = find(key);
        if (member == nullptr) {
            return;
        }
        const auto value = runtime::json::as_integer<T>(*member);
        // The cast to void gives both branches the same type, since fail() returns nothing.
        value ? void(out = *value) : fail();
    }
    // No conversion takes place: the number 1 or the text "true" fails the read.
    void boolean(const char* key, bool& out) {
        const json* member = find(key);
        if (member == nullptr) {
            return;
        }
        member->is_boolean() ? void(out = member->get<bool>()) : fail();
    }
    void text(const char* key, std::string& out) {
        const json* member = find(key);
        if (member == nullptr) {
            return;
        }
        member->is_string() ? void(out = member->get<std::string>()) : fail();
    }
    // Missing and null both mean no estimate.
    void optional_u64(const char* key, std::optional<std::uint64_t>& out) {
        // This bypasses find, which would count an absent key as a failure.
        if (!ok_) {
            return;
        }
        const auto it = object_.find(key);
        // The end test must stay first, because the iterator may be dereferenced only when the key
        // was found.
        if (it == object_.end() || it->is_null()) {
            out.reset();
            return;
        }
        const auto value = runtime::json::as_integer<std::uint64_t>(*it);
        value ? void(out = *value) : fail();
    }

  private:
    // Null means either an earlier failure or a key missing now. In both cases ok_ is already
    // false, so callers just return and leave `out` as it was.
    const json* find(const char* key) {
        if (!ok_) {
            return nullptr;
        }
        const auto it = object_.find(key);
        if (it == object_.end()) {
            fail();
            return nullptr;
        }
        return &*it;
    }
    void fail() { ok_ = false; }

    const json& object_;
    bool ok_;
};

// The reads need no checks between them, since each does nothing after a failure. A partly filled
// record is then dropped here in favour of nullopt.
std::optional<Overview> read_overview(const json& value) {
    Overview o;
    Reader r(value);
    r.integer("appId", o.app_id);
    r.text("phase", o.phase);
    r.boolean("paused", o.paused);
    r.integer("networkBytesPerSecond", o.network_bytes_per_second);
    r.integer("discBytesPerSecond", o.disc_bytes_per_second);
    r.integer("percent", o.percent);
    r.optional_u64("etaSeconds", o.eta_seconds);
    return r.ok() ? std::optional(o) : std::nullopt;
}

// queueIndex goes into a signed field, so -1 is read like any other index.
std::optional<DownloadItem> read_item(const json& value) {
    DownloadItem item;
    Reader r(value);
    r.integer("appId", item.app_id);
    r.boolean("active", item.active);
    r.boolean("paused", item.paused);
    r.boolean("completed", item.completed);
    r.integer("queueIndex", item.queue_index);
    r.integer("downloadedBytes", item.downloaded_bytes);
    r.integer("totalBytes", item.total_bytes);
    r.integer("percent", item.percent);
    r.optional_u64("etaSeconds", item.eta_seconds);
    return r.ok() ? std::optional(item) : std::nullopt;
}

nlohmann::ordered_json eta_json(const std::optional<std::uint64_t>& eta) {
    return runtime::json::or_null(eta);
}

}  // namespace

std::optional<Downloads> read_downloads(const json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const auto overview = value.find("overview");
    const auto items = value.find("items");
    // The type of "overview" is left to its Reader, but "items" must be checked here: looping over
    // a JSON object would visit its values as if they were queue entries.
    if (overview == value.end() || items == value.end() || !items->is_array()) {
        return std::nullopt;
    }
    Downloads downloads;
    auto read = read_overview(*overview);
    if (!read) {
        return std::nullopt;
    }
    downloads.overview = std::move(*read);
    // An empty array is a valid queue and gives a result without items.
    downloads.items.reserve(items->size());
    for (const auto& entry : *items) {
        auto item = read_item(entry);
        if (!item) {
            return std::nullopt;
        }
        downloads.items.push_back(*item);
    }
    return downloads;
}

nlohmann::ordered_json to_json(const Downloads& downloads) {
    const Overview& o = downloads.overview;
    // Each inner pair begins with a string, so nlohmann builds an object instead of an array of
    // arrays. ordered_json keeps the pairs in the order written, where plain json would sort the
    // keys.
    nlohmann::ordered_json overview = {
        {"appId", o.app_id},
        {"phase", o.phase},
        {"paused", o.paused},
        {"networkBytesPerSecond", o.network_bytes_per_second},
        {"discBytesPerSecond", o.disc_bytes_per_second},
        {"percent", o.percent},
        {"etaSeconds", eta_json(o.eta_seconds)},
    };
    // Made an array explicitly so that an empty queue is written as [] and not as null.
    auto items = nlohmann::ordered_json::array();
    for (const DownloadItem& i : downloads.items) {
        items.push_back({
            {"appId", i.app_id},
            {"active", i.active},
            {"paused", i.paused},
            {"completed", i.completed},
            {"queueIndex", i.queue_index},
            {"downloadedBytes", i.downloaded_bytes},
            {"totalBytes", i.total_bytes},
            {"percent", i.percent},
            {"etaSeconds", eta_json(i.eta_seconds)},
        });
    }
    return {{"overview", std::move(overview)}, {"items", std::move(items)}};
}

}  // namespace steam_cdp
