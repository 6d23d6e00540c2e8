/*
 * Answers HTTP requests as a scripted television on one background thread. An accept loop starts a
 * coroutine per connection, and each serves a single request before the socket is shut down. The
 * script is set before the thread starts and only read afterwards, so the launch records alone
 * need the mutex. With a silent script no accept loop runs: the kernel completes connections from
 * the listen backlog, and nobody reads them.
 */
#include "support/fake_tv.h"

#include <mutex>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

namespace test_support {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;

class FakeTv::Impl {
  public:
    Impl(const std::string& address, std::uint16_t port, TvScript script)
        : acceptor_(io_), script_(std::move(script)) {
        // Each step runs only if the one before it succeeded, so the message names the first
        // failure. EXPECT_FALSE does not leave the constructor: the thread still starts, and the
        // destructor can join it as usual.
        boost::system::error_code error;
        acceptor_.open(tcp::v4(), error);
        if (!error) {
            // Lets a new instance bind the same address and port while closed connections of an
            // earlier one are still in TIME_WAIT.
            acceptor_.set_option(tcp::acceptor::reuse_address(true), error);
        }
        if (!error) {
            acceptor_.bind(tcp::endpoint(asio::ip::make_address_v4(address), port), error);
        }
        if (!error) {
            acceptor_.listen(64, error);
        }
        EXPECT_FALSE(error) << "fake television on " << address << ": " << error.message();
        if (!script_.silent) {
            asio::co_spawn(io_, accept_loop(), asio::detached);
        }
        thread_ = std::thread([this] { io_.run(); });
    }
    ~Impl() {
        work_.reset();
        // Dropping the work guard alone would not end run() while an accept or a read is pending;
        // stop() does, and only then can the join return.
        io_.stop();
        thread_.join();
    }

    std::vector<TvLaunch> launches() const {
        std::lock_guard lock(mutex_);
        return launches_;
    }

  private:
    asio::awaitable<void> accept_loop() {
        for (;;) {
            auto [error, socket] = co_await acceptor_.async_accept(asio::as_tuple(asio::use_awaitable));
            if (error) {
                co_return;
            }
            asio::co_spawn(io_, serve(std::move(socket)), asio::detached);
        }
    }

    asio::awaitable<void> serve(tcp::socket socket) {
        boost::beast::flat_buffer buffer;
        http::request<http::string_body> request;
        auto [read_error, read] =
            co_await http::async_read(socket, buffer, request, asio::as_tuple(asio::use_awaitable));
        if (read_error) {
            co_return;
        }
        const std::string target(request.target());
        http::response<http::string_body> response{http::status::ok, 11};
        // Both queries match exactly, while a launch matches by prefix so that it may carry
        // parameters, as in "/launch/dev?x=1". The method is not checked, only recorded for
        // launches.
        if (target == "/query/device-info") {
            response.body() = script_.device_info;
        } else if (target == "/query/apps") {
            if (!script_.apps) {
                co_return;  // the socket closes unanswered
            }
            response.body() = *script_.apps;
        } else if (target.starts_with("/launch/dev")) {
            TvLaunch launch{std::string(request.method_string()), target, std::nullopt, request.body()};
            // Keeps the header as the client sent it, so a test can tell a missing Content-Length
            // from "0".
            if (const auto it = request.find(http::field::content_length); it != request.end()) {
                launch.content_length = std::string(it->value());
            }
            {
                // Recorded before the reply is written: a client that has its answer can count on
                // finding the launch in launches().
                std::lock_guard lock(mutex_);
                launches_.push_back(std::move(launch));
            }
            response.result(script_.launch_status);
        } else {
            response.result(http::status::not_found);
        }
        // Sets Content-Length from the body, so the client knows where the reply ends, even an
        // empty one.
        response.prepare_payload();
        (void)co_await http::async_write(socket, response, asio::as_tuple(asio::use_awaitable));
        // The client may already have gone, which makes a failed shutdown normal here.
        boost::system::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
    }

    asio::io_context io_;
    // A silent script queues no coroutine, and without this guard run() would return at once.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_{io_.get_executor()};
    tcp::acceptor acceptor_;
    TvScript script_;
    mutable std::mutex mutex_;  // guards launches_
    std::vector<TvLaunch> launches_;
    std::thread thread_;
};

FakeTv::FakeTv(const std::string& address, std::uint16_t port, TvScript script)
    : impl_(std::make_unique<Impl>(address, port, std::move(script))) {}
FakeTv::~FakeTv() = default;

std::vector<TvLaunch> FakeTv::launches() const {
    return impl_->launches();
}

// The texts go in unescaped, so a caller passes them as XML, with an ampersand already written as
// an entity.
std::string device_info(const std::optional<std::string>& user_name,
                        const std::optional<std::string>& friendly_name, const std::string& model) {
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<device-info>\n";
    if (user_name) {
        body += "\t<user-device-name>" + *user_name + "</user-device-name>\n";
    }
    if (friendly_name) {
        body += "\t<friendly-device-name>" + *friendly_name + "</friendly-device-name>\n";
    }
    return body + "\t<model-name>" + model + "</model-name>\n</device-info>\n";
}

// Another app comes first and the text has a space on either side, so a client has to look for the
// id "dev" and trim the name before comparing it.
std::string apps_with_channel(const std::string& text) {
    return "<apps>\n\t<app id=\"12\" type=\"appl\" version=\"5.2.0\">Netflix</app>\n"
           "\t<app id=\"dev\" type=\"appl\" version=\"1.0.0\"> " +
           text + " </app>\n</apps>\n";
}

}  // namespace test_support
