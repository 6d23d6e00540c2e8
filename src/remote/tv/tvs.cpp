/*
 * Scans networks for televisions and describes each one that answers. The candidate addresses go
 * into a shared scan record, from which a bounded set of workers draws until it is used up; each
 * worker asks its address for device information and then for its apps. Once the last worker has
 * finished, the answers are sorted by name and returned. Workers share the record without a lock,
 * which holds only while they all stay on the one strand.
 */
#include "remote/tv/tvs.h"

#include <algorithm>
#include <memory>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <nlohmann/json.hpp>

#include "runtime/text/unicode.h"
#include "runtime/text/unicode_case.h"

namespace remote::tv {

namespace {

namespace asio = boost::asio;

// Shared by the workers of one find_tvs call; next is the index of the first candidate not yet
// taken.
struct Scan {
    std::vector<std::uint32_t> candidates;
    std::size_t next = 0;
    std::vector<TvDevice> found;  // in the order the answers came
};

// One of the scan's workers: takes the next address in ascending order until none is left. All workers run
// on one strand, so `scan` needs no lock.
asio::awaitable<void> probe_worker(std::shared_ptr<Scan> scan, std::uint16_t port,
                                   std::chrono::milliseconds limit) {
    while (scan->next < scan->candidates.size()) {
        // Taken and advanced with no co_await in between, so two workers can't get the same
        // address.
        const std::uint32_t address = scan->candidates[scan->next++];
        const TvTarget target{address, port, limit};
        if (auto tv = co_await probe(target)) {
            scan->found.push_back(std::move(*tv));
        }
    }
}

}  // namespace

nlohmann::ordered_json to_json(const TvDevice& tv) {
    nlohmann::ordered_json out;
    out["ip"] = tv.ip;
    out["name"] = tv.name;
    out["model"] = tv.model;
    out["hasChannel"] = tv.has_channel;
    return out;
}

asio::awaitable<std::optional<TvDevice>> probe(TvTarget target) {
    std::string info_path = "/query/device-info";
    const auto info = co_await tv_get(target, std::move(info_path));
    if (!info) {
        co_return std::nullopt;  // any status counts as a television; only silence does not
    }
    // Names come from LAN peers and end up in JSON: made valid UTF-8 first.
    const std::string body = runtime::unicode::decode_lossy(info->body);
    TvDevice tv;
    tv.ip = ipv4_text(target.address);
    auto name = xml_tag_text(body, "user-device-name");
    // The name falls back from the user's own to the friendly one and last to the IP address, so
    // it is never empty.
    if (!name) {
        name = xml_tag_text(body, "friendly-device-name");
    }
    tv.name = name.value_or(tv.ip);
    tv.model = xml_tag_text(body, "model-name").value_or(std::string());
    std::string apps_path = "/query/apps";
    const auto apps = co_await tv_get(target, std::move(apps_path));
    // A failed apps query only clears this flag; the television is still reported.
    tv.has_channel = apps && has_channel(apps->body);
    co_return tv;
}

asio::awaitable<std::vector<TvDevice>> find_tvs(std::vector<LocalNetwork> networks, std::uint16_t port,
                                                std::chrono::milliseconds limit) {
    auto scan = std::make_shared<Scan>();
    scan->candidates = scan_candidates(networks);
    const auto strand = asio::make_strand(co_await asio::this_coro::executor);
    using Op = decltype(asio::co_spawn(strand, std::declval<asio::awaitable<void>>(), asio::deferred));
    std::vector<Op> workers;
    // 300 candidates get 256 workers, and the other 44 are taken as workers come free. If none of
    // 1021 addresses answers, that makes four rounds, about 10 s at the 2.5 s limit.
    for (std::size_t i = 0; i < std::min(kMaxProbes, scan->candidates.size()); ++i) {
        // Deferred: no worker starts before the group below is awaited.
        workers.push_back(asio::co_spawn(strand, probe_worker(scan, port, limit), asio::deferred));
    }
    if (!workers.empty()) {
        (void)co_await asio::experimental::make_parallel_group(std::move(workers))
            .async_wait(asio::experimental::wait_for_all(), asio::use_awaitable);
    }
    // Moving the results out is sound only because wait_for_all has let every worker finish.
    std::vector<TvDevice> out = std::move(scan->found);
    runtime::unicode::sort_by_lowered(out, [](const TvDevice& tv) -> const std::string& { return tv.name; });
    co_return out;
}

// Trimming comes first so that leading white space doesn't use up the 64 characters.
// remote_tv_send both looks for earlier devices and stores the new one under this form, so the two
// names compare equal.
std::string device_name(std::string_view name) {
    return std::string(runtime::unicode::first_characters(runtime::unicode::trim(name), kDeviceNameChars));
}

}  // namespace remote::tv
