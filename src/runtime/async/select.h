#pragma once
// A fair choice among awaitables: waits for the first of several operations to finish, cancels the rest,
// and says which one won. When several are ready at the same moment none is favoured: each call starts them
// from a random first candidate, so a loop over always-ready sources serves them all.

#include <cstddef>
#include <exception>
#include <random>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace runtime {

namespace asio = boost::asio;

namespace detail {

// Picks the first candidate; not for secrets, only for spreading the choice.
inline std::size_t random_start(std::size_t count) {
    thread_local std::minstd_rand engine{std::random_device{}()};
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(engine);
}

}  // namespace detail

// The index in `choices` of the operation that finished first, with its value. An exception of the winner
// is rethrown; the losers' are dropped. `R` must be default-constructible (the losers' place holders).
// `choices` must not be empty.
template <class R>
asio::awaitable<std::pair<std::size_t, R>> select_fair(std::vector<asio::awaitable<R>> choices) {
    auto executor = co_await asio::this_coro::executor;
    const std::size_t count = choices.size();
    const std::size_t first = detail::random_start(count);
    using Op = decltype(asio::co_spawn(executor, std::declval<asio::awaitable<R>>(), asio::deferred));
    std::vector<Op> ops;
    ops.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        ops.push_back(asio::co_spawn(executor, std::move(choices[(first + i) % count]), asio::deferred));
    }
    auto group = asio::experimental::make_parallel_group(std::move(ops));
    auto [order, errors, values] =
        co_await group.async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
    const std::size_t winner = order.front();
    if (errors[winner]) {
        std::rethrow_exception(errors[winner]);
    }
    co_return std::pair<std::size_t, R>((first + winner) % count, std::move(values[winner]));
}

}  // namespace runtime
