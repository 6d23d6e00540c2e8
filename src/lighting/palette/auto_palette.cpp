#include "lighting/palette/auto_palette.h"

#include <array>
#include <exception>
#include <type_traits>
#include <utility>

#include "db/app_metadata.h"
#include "lighting/color.h"
#include "lighting/palette/art_source.h"
#include "lighting/palette/extract.h"
#include "lighting/palette/stored.h"
#include "runtime/async/async.h"

namespace lighting::palette {

namespace {

// The first of the app's store art URLs (hero, then header) whose download succeeds.
boost::asio::awaitable<std::optional<std::string>> download_store_art(AutoPaletteDeps deps,
                                                                      std::uint32_t app_id) {
    const std::array<std::uint32_t, 1> ids{app_id};
    const auto rows = db::read_app_metadata(deps.db, ids);
    if (!rows || rows->empty()) {
        co_return std::nullopt;
    }
    const std::array<std::optional<std::string>, 2> urls{rows->front().hero_url, rows->front().header_url};
    for (const auto& url : urls) {
        if (!url) {
            continue;
        }
        auto body = co_await download_art(deps.http, *url);
        if (body) {
            co_return body;
        }
    }
    co_return std::nullopt;
}

// Runs a job that answers an optional on the blocking pool; a job that throws answers none.
template <class Job, class Result = std::invoke_result_t<Job&>>
boost::asio::awaitable<Result> on_pool(runtime::Runtime& runtime, Job job) {
    try {
        auto result = co_await runtime.run_blocking(std::move(job));
        co_return result;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

}  // namespace

boost::asio::awaitable<std::optional<std::vector<std::string>>> auto_palette(AutoPaletteDeps deps,
                                                                             std::uint32_t app_id) {
    if (auto stored = cached_auto_palette(deps.db, app_id)) {
        co_return stored;
    }
    // The jobs are named: g++ 12 destroys a closure temporary inside a co_await expression twice.
    auto read_art = [app_id] { return read_library_art(app_id); };
    auto art = co_await on_pool(deps.runtime, std::move(read_art));
    if (!art) {
        art = co_await download_store_art(deps, app_id);
    }
    if (!art) {
        co_return std::nullopt;
    }
    auto extract = [bytes = std::move(*art)] { return extract_palette(bytes); };
    const auto colors = co_await on_pool(deps.runtime, std::move(extract));
    if (!colors) {
        co_return std::nullopt;
    }
    std::vector<std::string> texts;
    texts.reserve(colors->size());
    for (const auto& color : *colors) {
        texts.push_back(format_hex_color(color));
    }
    // A failed write loses only the cache: the colours are still good for this call.
    [[maybe_unused]] const bool stored = store_auto_palette(deps.db, app_id, texts);
    co_return texts;
}

boost::asio::awaitable<std::optional<std::vector<std::string>>> auto_palette_reply(AutoPaletteDeps deps,
                                                                                   bool lighting_enabled,
                                                                                   std::uint32_t app_id) {
    if (!lighting_enabled) {
        co_return std::nullopt;
    }
    auto colors = co_await auto_palette(deps, app_id);
    if (!colors || colors->empty()) {
        co_return std::nullopt;
    }
    co_return colors;
}

}  // namespace lighting::palette
