#pragma once
// Runs one coroutine per item with at most `limit` of them in flight: `limit` workers (coroutines of the
// calling task, no threads) pull the next item in list order whenever they finish one, so a slow item never
// holds up the others. Results are collected in the order the items finish.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace runtime {

namespace asio = boost::asio;

// `work(const Item&)` returns asio::awaitable<R>. The workers share one strand, so `work` runs one step at a
// time and may touch state shared between items without a lock (but must not block). An exception from
// `work` ends that worker; the first one is rethrown once every worker has finished. `limit` 0 counts as 1.
template <class Item, class Work>
auto bounded_map(const std::vector<Item>& items, std::size_t limit, Work work)
    -> asio::awaitable<std::vector<typename decltype(work(items.front()))::value_type>> {
    using R = typename decltype(work(items.front()))::value_type;
    std::vector<R> results;
    if (items.empty()) {
        co_return results;
    }
    results.reserve(items.size());
    const auto strand = asio::make_strand(co_await asio::this_coro::executor);
    std::size_t next = 0;
    const std::size_t workers = std::min(std::max<std::size_t>(limit, 1), items.size());

    auto worker = [&]() -> asio::awaitable<void> {
        while (next < items.size()) {
            const std::size_t index = next++;
            results.push_back(co_await work(items[index]));
        }
    };
    using Op = decltype(asio::co_spawn(strand, worker(), asio::deferred));
    std::vector<Op> ops;
    ops.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) {
        ops.push_back(asio::co_spawn(strand, worker(), asio::deferred));
    }
    auto [order, errors] = co_await asio::experimental::make_parallel_group(std::move(ops))
                               .async_wait(asio::experimental::wait_for_all(), asio::use_awaitable);
    (void)order;
    for (const auto& error : errors) {
        if (error) {
            std::rethrow_exception(error);
        }
    }
    co_return results;
}

}  // namespace runtime
