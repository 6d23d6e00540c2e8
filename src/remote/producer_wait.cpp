#include "remote/producer_wait.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace remote {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

asio::awaitable<bool> pause_or_shutdown(std::chrono::steady_clock::duration pause,
                                        runtime::WatchReceiver<bool>& shutdown) {
    asio::steady_timer timer(co_await asio::this_coro::executor, pause);
    auto outcome = co_await (timer.async_wait(asio::as_tuple(asio::use_awaitable)) || shutdown.changed());
    // Any change of the watch ends the task, as does its closing (changed() answers false then).
    co_return outcome.index() == 1;
}

}  // namespace remote
