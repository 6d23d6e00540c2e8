/*
 * Drives HttpClient against a fake server and checks what its callers get back: replies, transport
 * errors, streamed pieces and cancellations. A test registers routes whose handlers build a reply
 * from the recorded request, then awaits the client in a coroutine on a context that, in nearly
 * all tests, it runs itself. Tests that must act while a request is in flight first wait until the
 * server has counted it. Where a request may still be pending at the end of a test, the context is
 * declared before the client, so that the client goes first and can still complete onto it.
 */
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include <boost/asio.hpp>
#include <gtest/gtest.h>

#include "runtime/async/async.h"
#include "runtime/http/http_client.h"
#include "runtime/http/version.h"
#include "runtime/text/unicode.h"
#include "support/curl_global.h"
#include "support/fake_http_server.h"

namespace {

namespace asio = boost::asio;
using runtime::HttpClient;
using runtime::HttpError;
using runtime::HttpRequest;
using runtime::HttpResult;
using test_support::FakeHttpServer;
using test_support::FakeResponse;
using test_support::RecordedRequest;

// Runs one request on a private io_context on this thread and returns its result.
HttpResult send_one(HttpClient& client, HttpRequest request) {
    // A fresh context for each call: run() returns when the coroutine has ended, so the result is
    // set by then, and value() throws if it is not.
    asio::io_context io;
    std::optional<HttpResult> result;
    asio::co_spawn(
        io, [&]() -> asio::awaitable<void> { result = co_await client.send(std::move(request)); },
        asio::detached);
    io.run();
    return result.value();
}

// Without a timeout the request carries no limit of its own, and the one in the client's options
// applies.
HttpRequest get(std::string url, std::optional<std::chrono::milliseconds> timeout = std::nullopt) {
    HttpRequest request(std::move(url));
    request.timeout = timeout;
    return request;
}

std::size_t thread_count() {
    // Linux keeps one entry in this directory for each thread of the process.
    const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// Drives `io` until `done` holds, with a generous bound so that a fault fails the test instead of hanging it.
template <class Pred>
bool run_until(asio::io_context& io, Pred done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        // Runs in short slices, because the condition may come true through work on other threads
        // that wakes nothing in this context.
        io.run_for(std::chrono::milliseconds(5));
        // A context that ran out of work is stopped, and each later run_for() would return at once
        // without running what has been posted since.
        if (io.stopped()) {
            io.restart();
        }
    }
    return true;
}

// Members are destroyed in reverse order, so the server is still there while the client and then
// the context go.
class HttpClientTest : public ::testing::Test {
  protected:
    FakeHttpServer server;
    // Outlives the client: a request that a failed check leaves in flight completes onto it while it exists.
    asio::io_context io;
    HttpClient client;
};

TEST_F(HttpClientTest, RoundTripCarriesMethodHeadersBodyAndStatus) {
    // Answers with the body and one header of the request, so that a single reply shows that both
    // arrived. The route is matched without the query string, and the header is found as x-test
    // although it is sent as X-Test.
    server.route("POST", "/echo", [](const RecordedRequest& request) {
        return FakeResponse{.status = 201,
                            .headers = {{"X-Reply", "Yes"}, {"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}},
                            .body = "got " + request.body + " " + request.header("x-test").value_or("-")};
    });
    HttpRequest request(server.url("/echo?q=1"), "POST");
    request.headers = {{"X-Test", "abc"}, {"Content-Type", "application/json"}};
    request.body = R"({"a":1})";

    // Two layers: the optional is filled when the coroutine has finished, and the HttpResult
    // inside it holds a response or an error.
    std::optional<HttpResult> result;
    std::thread::id resumed_on;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            result = co_await client.send(std::move(request));
            resumed_on = std::this_thread::get_id();
        },
        asio::detached);
    io.run();

    ASSERT_TRUE(result && result->has_value()) << runtime::http_error_code(result->error());
    const auto& response = **result;
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, R"(got {"a":1} abc)");
    EXPECT_EQ(response.header("x-reply"), "Yes");
    EXPECT_EQ(response.header("content-length"), std::to_string(response.body.size()));
    std::vector<std::string> cookies;
    for (const auto& [name, value] : response.headers) {
        // Header names reach the caller in lower case whatever the server wrote. Values keep their
        // case, as the "Yes" above shows.
        EXPECT_EQ(name, runtime::unicode::to_lower_ascii(name));
        if (name == "set-cookie") {
            cookies.push_back(value);
        }
    }
    // Repeated headers stay separate entries in the order they were sent, since cookies cannot be
    // joined into one line without harm.
    EXPECT_EQ(cookies, (std::vector<std::string>{"a=1", "b=2"}));
    // The awaiting coroutine continues on its own executor, not on the client's thread.
    EXPECT_EQ(resumed_on, std::this_thread::get_id());

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    // The server records the target with its query string.
    EXPECT_EQ(seen[0].target, "/echo?q=1");
    EXPECT_EQ(seen[0].body, R"({"a":1})");
    EXPECT_EQ(seen[0].header("content-type"), "application/json");
    EXPECT_EQ(seen[0].header("user-agent"), "lumenhaven/" + std::string(runtime::kVersion));
    // An Expect: 100-continue header would make the body wait for an interim answer from the
    // server.
    EXPECT_FALSE(seen[0].header("expect"));
    // A missing header becomes an empty text here, so the check fails with a message and does not
    // throw.
    EXPECT_NE(seen[0].header("accept-encoding").value_or("").find("gzip"), std::string::npos);
}

TEST_F(HttpClientTest, StatusIsNotAnErrorAndOtherMethodsWork) {
    server.route("DELETE", "/thing",
                 [](const RecordedRequest&) { return FakeResponse{.status = 500, .body = "boom"}; });
    server.route("GET", "/gone",
                 [](const RecordedRequest&) { return FakeResponse{.status = 404, .body = ""}; });
    // Only a failed transfer gives an error. A 500 is a complete reply, so it arrives as a value
    // with its status and body for the caller to judge.
    const HttpResult deleted = send_one(client, HttpRequest(server.url("/thing"), "DELETE"));
    ASSERT_TRUE(deleted.has_value());
    EXPECT_EQ(deleted->status, 500);
    EXPECT_EQ(deleted->body, "boom");
    const HttpResult missing = send_one(client, get(server.url("/gone")));
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(server.requests().at(0).method, "DELETE");
}

TEST_F(HttpClientTest, GzipBodyIsDecoded) {
    static constexpr unsigned char kGzipped[] = {
        0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0xcb, 0x48, 0xcd, 0xc9,
        0xc9, 0x57, 0x48, 0x2b, 0xca, 0xcf, 0x55, 0x48, 0x54, 0x48, 0xaf, 0xca, 0x2c, 0x50,
        0x48, 0xca, 0x4f, 0xa9, 0x04, 0x00, 0x9e, 0xd1, 0xc8, 0x4f, 0x16, 0x00, 0x00, 0x00};
    // The length is passed along with the data, because the data contain zero bytes and a string
    // built from a bare pointer would end at the first of them. The Content-Encoding header tells
    // the client to decode the body.
    server.route("GET", "/z", [](const RecordedRequest&) {
        return FakeResponse{.status = 200,
                            .headers = {{"Content-Encoding", "gzip"}},
                            .body = std::string(reinterpret_cast<const char*>(kGzipped), sizeof kGzipped)};
    });
    const HttpResult result = send_one(client, get(server.url("/z")));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->body, "hello from a gzip body");
}

TEST_F(HttpClientTest, HundredConcurrentRequestsShareTheClientThread) {
    server.route("GET", "/item", [](const RecordedRequest& request) {
        return FakeResponse{.status = 200, .body = request.target};
    });
    constexpr int kCount = 100;
    // Sized before the coroutines start, so each one writes to a slot of its own that never moves.
    std::vector<std::optional<HttpResult>> results(kCount);
    // Counted when the server and the client already exist, so only threads started for the
    // requests can raise the number.
    const std::size_t threads_before = thread_count();
    // Keeps replies back until release(), so that no request can finish before all of them are
    // under way.
    server.hold();
    for (int i = 0; i < kCount; ++i) {
        asio::co_spawn(
            io,
            [&, i]() -> asio::awaitable<void> {
                results[static_cast<std::size_t>(i)] =
                    co_await client.send(get(server.url("/item?i=" + std::to_string(i))));
            },
            asio::detached);
    }
    // Every request has reached the server and waits for its reply: all 100 are in flight at once.
    ASSERT_TRUE(run_until(io, [&] { return server.request_count() == kCount; })) << server.request_count();
    // Has to be read before release(), while all requests are still open.
    const std::size_t threads_during = thread_count();
    server.release();
    io.run();

    // One more thread is tolerated, while a thread for each request would add about a hundred.
    EXPECT_LE(threads_during, threads_before + 1);
    for (int i = 0; i < kCount; ++i) {
        const auto& result = results[static_cast<std::size_t>(i)];
        ASSERT_TRUE(result && result->has_value()) << i;
        EXPECT_EQ((*result)->status, 200);
        // Each reply repeats its own target, so a reply handed to the wrong caller would show.
        EXPECT_EQ((*result)->body, "/item?i=" + std::to_string(i));
    }
}

TEST_F(HttpClientTest, TimeLimitEndsSlowReplies) {
    server.route("GET", "/stall", [](const RecordedRequest&) {
        return FakeResponse{.status = 200, .body = std::string(1000, 'x'), .mode = FakeResponse::Mode::stall};
    });
    server.route("GET", "/late", [](const RecordedRequest&) {
        return FakeResponse{.status = 200, .body = "late", .delay = std::chrono::seconds(5)};
    });
    // Two ways to be slow: a reply that stalls, and one that is put off for 5 s. Both outlast the
    // 200 ms allowed, and both must end as a timeout, not as a general failure.
    for (const char* path : {"/stall", "/late"}) {
        const HttpResult result = send_one(client, get(server.url(path), std::chrono::milliseconds(200)));
        ASSERT_FALSE(result.has_value()) << path;
        EXPECT_EQ(result.error(), HttpError::timeout) << path;
    }
}

TEST_F(HttpClientTest, DefaultTimeLimitComesFromOptions) {
    // The request below sets no limit of its own, so only this option can end it.
    HttpClient quick(runtime::HttpClientOptions{.user_agent = "lumenhaven/0.6.0",
                                                .timeout = std::chrono::milliseconds(200)});
    server.route("GET", "/stall", [](const RecordedRequest&) {
        return FakeResponse{.status = 200, .body = std::string(1000, 'x'), .mode = FakeResponse::Mode::stall};
    });
    const HttpResult result = send_one(quick, get(server.url("/stall")));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), HttpError::timeout);
}

TEST_F(HttpClientTest, TransportFailuresAreErrorsWithoutTheUrl) {
    server.route("GET", "/reset", [](const RecordedRequest&) {
        return FakeResponse{.status = 200, .body = "", .mode = FakeResponse::Mode::reset};
    });
    // Nobody listens on this port, so the connection is refused.
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(test_support::closed_port()) + "/x?key=SECRET";
    struct Case {
        std::string url;
        HttpError expected;
    };
    // The refused connection is the only case that counts as a connect error. A connection that is
    // reset and a URL whose port is not a number both fall under other.
    const std::vector<Case> cases = {
        {refused, HttpError::connect},
        {server.url("/reset?key=SECRET"), HttpError::other},
        {"http://127.0.0.1:notaport/?key=SECRET", HttpError::other},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        // Stderr is captured just around the send, so whatever the client prints about the failure
        // lands in `printed`.
        const HttpResult result = send_one(client, get(c.url));
        const std::string printed = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(result.has_value()) << c.url;
        EXPECT_EQ(result.error(), c.expected) << c.url;
        // Callers may put keys into the query of a URL, so neither the printed text nor the error
        // code may repeat any part of it. The marker SECRET makes a leak easy to find.
        EXPECT_EQ(printed.find("SECRET"), std::string::npos) << printed;
        EXPECT_EQ(std::string(runtime::http_error_code(result.error())).find("SECRET"), std::string::npos);
    }
}

TEST_F(HttpClientTest, RedirectsFollowedWithinTheLimitOnLoopback) {
    // A chain of `hops` redirects under `prefix` that ends in a 200.
    const auto chain = [this](const std::string& prefix, int hops) {
        // With the prefix /ten/ and 10 hops, /ten/0 to /ten/9 each redirect to the next number and
        // /ten/10 answers with 200.
        for (int i = 0; i < hops; ++i) {
            const std::string next = server.url(prefix + std::to_string(i + 1));
            // The address is captured by copy, because the handler runs long after this turn of
            // the loop has ended.
            server.route("GET", prefix + std::to_string(i), [next](const RecordedRequest&) {
                return FakeResponse{.status = 302, .headers = {{"Location", next}}, .body = "moved"};
            });
        }
        server.route("GET", prefix + std::to_string(hops), [](const RecordedRequest&) {
            return FakeResponse{.status = 200, .headers = {{"X-End", "1"}}, .body = "arrived"};
        });
    };
    chain("/ten/", 10);
    // One hop more than the client follows, so the pair of chains pins the limit at exactly 10.
    chain("/eleven/", 11);
    // A redirect may not leave HTTP for another protocol, and the refusal is reported as a
    // redirect error.
    server.route("GET", "/to-ftp", [](const RecordedRequest&) {
        return FakeResponse{.status = 301, .headers = {{"Location", "ftp://127.0.0.1/file"}}, .body = ""};
    });

    const HttpResult ten = send_one(client, get(server.url("/ten/0")));
    ASSERT_TRUE(ten.has_value()) << runtime::http_error_code(ten.error());
    EXPECT_EQ(ten->status, 200);
    EXPECT_EQ(ten->body, "arrived");
    EXPECT_EQ(ten->header("x-end"), "1");
    EXPECT_FALSE(ten->header("location"));  // only the final reply's headers

    const HttpResult eleven = send_one(client, get(server.url("/eleven/0")));
    ASSERT_FALSE(eleven.has_value());
    // Running out of hops is an error, so the caller does not get the last 302 as if it were the
    // reply.
    EXPECT_EQ(eleven.error(), HttpError::redirect);

    const HttpResult ftp = send_one(client, get(server.url("/to-ftp")));
    ASSERT_FALSE(ftp.has_value());
    EXPECT_EQ(ftp.error(), HttpError::redirect);
}

TEST_F(HttpClientTest, StreamedBodyArrivesInPiecesAndCanBeAborted) {
    const std::string body = "0123456789abcdefghijklmnopqrstuvwxyz";
    // The 36 characters leave in pieces of 5, seven full ones and one of a single character. The
    // client may cut them differently, so the test compares the joined text and not the number of
    // pieces.
    server.route("GET", "/chunked", [&](const RecordedRequest&) {
        return FakeResponse{.status = 206,
                            .headers = {{"X-Total", "36"}},
                            .body = body,
                            .mode = FakeResponse::Mode::chunked,
                            .chunk_size = 5};
    });

    std::string collected;
    std::vector<std::uint16_t> statuses;
    std::optional<std::string> total;
    std::thread::id callback_thread;
    // Streams the same route with the given callback and returns the final result. The variables
    // that a callback fills on the client's thread are read only after this has returned.
    const auto run = [&](runtime::HttpChunkCallback callback) {
        std::optional<HttpResult> result;
        asio::co_spawn(
            io,
            [&]() -> asio::awaitable<void> {
                result = co_await client.send_streaming(get(server.url("/chunked")), callback);
            },
            asio::detached);
        // An earlier call left the context stopped, and run() would then return at once with the
        // result unset.
        io.restart();
        io.run();
        return result.value();
    };

    const HttpResult whole = run([&](const runtime::HttpChunk& chunk) {
        collected.append(chunk.data);
        statuses.push_back(chunk.status);
        // The headers come with each piece, so a callback can learn the total size before the
        // transfer ends.
        for (const auto& [name, value] : chunk.headers) {
            if (name == "x-total") {
                total = value;
            }
        }
        callback_thread = std::this_thread::get_id();
        // True asks for the next piece, false ends the transfer.
        return true;
    });
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->status, 206);
    // The pieces went to the callback, so the final response has only the status and the headers
    // to tell.
    EXPECT_TRUE(whole->body.empty());
    EXPECT_EQ(collected, body);
    // Without this check the next one would hold for no pieces at all, as 0 equals 0.
    EXPECT_FALSE(statuses.empty());
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 206),
              static_cast<std::ptrdiff_t>(statuses.size()));
    EXPECT_EQ(total, "36");
    EXPECT_NE(callback_thread,
              std::this_thread::get_id());  // documented: the callback runs on the client's thread

    int calls = 0;
    // The first call raises the counter to 1, and 1 < 1 is false, so the callback refuses the very
    // first piece. The count of 1 below shows that it was not called again.
    const HttpResult stopped = run([&](const runtime::HttpChunk&) { return ++calls < 1; });
    ASSERT_FALSE(stopped.has_value());
    EXPECT_EQ(stopped.error(), HttpError::aborted);
    EXPECT_EQ(calls, 1);

    // An exception from the callback counts as a refusal: it ends this transfer as aborted and
    // does not escape on the client's thread.
    const HttpResult thrown = run([](const runtime::HttpChunk&) -> bool { throw std::runtime_error("no"); });
    ASSERT_FALSE(thrown.has_value());
    EXPECT_EQ(thrown.error(), HttpError::aborted);
}

// A stopped caller ends its request at once instead of at the request's time limit, whether it collects the
// body or streams it; the transfer leaves the client with the result (no piece of its body arrives after
// that), and the client goes on serving.
TEST_F(HttpClientTest, CancellingTheCallerEndsItsRequestAtOnce) {
    server.route("GET", "/slow", [](const RecordedRequest&) {
        // 200,000 bytes at 2,000 a second take 100 s, so the reply cannot finish by itself within
        // the 30 s that run_until allows.
        return FakeResponse{.status = 200, .body = std::string(200'000, 'x'), .bytes_per_second = 2'000};
    });
    server.route("GET", "/quick", [](const RecordedRequest&) { return FakeResponse{.body = "ok"}; });
    for (const bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "send_streaming" : "send");
        asio::io_context local_io;
        // Ends before `local_io`, so a request that outlives a failed check is completed while it still
        // exists.
        HttpClient local;
        asio::cancellation_signal signal;
        std::optional<HttpResult> result;
        // Atomic, because the callback counts on the client's thread while this thread reads.
        std::atomic<int> pieces{0};
        // The server is shared by both passes of the loop, so a new request shows only as an
        // increase over this count.
        const std::size_t before = server.request_count();
        // Far beyond run_until's bound, so that only the cancellation can end the request in time.
        HttpRequest request = get(server.url("/slow"), std::chrono::minutes(5));
        asio::co_spawn(
            local_io,
            [&]() -> asio::awaitable<void> {
                if (streamed) {
                    result =
                        co_await local.send_streaming(std::move(request), [&](const runtime::HttpChunk&) {
                            ++pieces;
                            return true;
                        });
                } else {
                    result = co_await local.send(std::move(request));
                }
            },
            asio::bind_cancellation_slot(signal.slot(), asio::detached));
        // Waits until the server has the request and, when streaming, until a first piece has
        // arrived, so the cancellation meets a transfer in full flow.
        ASSERT_TRUE(run_until(local_io,
                              [&] { return server.request_count() > before && (!streamed || pieces > 0); }));
        signal.emit(asio::cancellation_type::terminal);
        ASSERT_TRUE(run_until(local_io, [&] { return result.has_value(); }));
        ASSERT_FALSE(result->has_value());
        // A cancellation comes back as a result of its own kind, not as an exception, so the
        // coroutine resumes normally and can store it.
        EXPECT_EQ(result->error(), HttpError::cancelled);
        const int seen = pieces;
        // At 2,000 bytes a second about 600 more would arrive in this time, so a transfer that was
        // still running would very likely raise the count.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(pieces, seen);
        // Uses the same client again: ending one transfer must not disturb its thread or its later
        // requests.
        const HttpResult next = send_one(local, get(server.url("/quick")));
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->body, "ok");
    }
}

// Cancellations that meet replies at every stage of their way (queued, sent, answered, delivered): each
// caller resumes exactly once, with the reply or with the cancellation.
TEST_F(HttpClientTest, CancellationRacingTheReplyAnswersOnce) {
    server.route("GET", "/quick", [](const RecordedRequest&) { return FakeResponse{.body = "ok"}; });
    constexpr int kCallers = 300;
    asio::io_context local_io;
    HttpClient local;  // ends before `local_io`, as above
    // Created at full size and never resized, because a cancellation_signal can be neither copied
    // nor moved, and each slot refers to the signal it came from.
    std::vector<asio::cancellation_signal> signals(kCallers);
    std::vector<int> resumed(kCallers, 0);
    for (int i = 0; i < kCallers; ++i) {
        asio::co_spawn(
            local_io,
            [&, i]() -> asio::awaitable<void> {
                const HttpResult result = co_await local.send(get(server.url("/quick")));
                // Either outcome is right, depending on which came first. A third one, such as a
                // timeout, is not.
                EXPECT_TRUE(result.has_value() || result.error() == HttpError::cancelled);
                ++resumed[i];
            },
            asio::bind_cancellation_slot(signals[i].slot(), asio::detached));
    }
    // Runs at most one handler before each cancellation, so some callers are cancelled before they
    // have started and others further along.
    for (int i = 0; i < kCallers; ++i) {
        local_io.poll_one();
        if (i % 3 == 0) {
            // The pauses spread the timing: caller 3 waits 150 microseconds, caller 6 waits 300,
            // caller 9 only 100, since 9 % 7 is 2. Replies thus get a varying lead over their
            // cancellations.
            std::this_thread::sleep_for(std::chrono::microseconds(50 * (i % 7)));
        }
        signals[i].emit(asio::cancellation_type::terminal);
    }
    // Counts the callers that resumed exactly once, so one that never resumed keeps the condition
    // false until the bound runs out.
    ASSERT_TRUE(run_until(local_io, [&] { return std::ranges::count(resumed, 1) == kCallers; }));
    // Gives a second answer time to arrive. It would raise that caller's count to 2 and make the
    // next check fail.
    local_io.run_for(std::chrono::milliseconds(200));
    EXPECT_EQ(std::ranges::count(resumed, 1), kCallers);
}

TEST(HttpClientLifetime, DestroyingTheClientCancelsRequestsInFlight) {
    FakeHttpServer server;
    server.route("GET", "/stall", [](const RecordedRequest&) {
        return FakeResponse{.status = 200, .body = std::string(1000, 'x'), .mode = FakeResponse::Mode::stall};
    });
    asio::io_context io;
    std::optional<HttpResult> result;
    auto client = std::make_unique<HttpClient>();
    asio::co_spawn(
        io, [&]() -> asio::awaitable<void> { result = co_await client->send(get(server.url("/stall"))); },
        asio::detached);
    // The request must have reached the server first, or the test would cancel one that was only
    // queued.
    ASSERT_TRUE(run_until(io, [&] { return server.request_count() == 1; }));
    // Destroyed while the coroutine still awaits it. The answer has to be queued on the context by
    // then, for the client can no longer deliver it afterwards.
    client.reset();
    // Resumes the coroutine with the queued answer. If none had been queued, run() would either
    // return with the result unset or never return.
    io.run();
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error(), HttpError::cancelled);
}

// The program's end: the runtime's threads, then the client's, whose answers wait on the stopped context,
// then the context's handlers, which end the awaiting task while what it refers to still exists.
TEST(HttpClientLifetime, AStoppedClientAnswersOntoAStoppedContextAndRefusesLaterRequests) {
    FakeHttpServer server;
    server.route("GET", "/stall", [](const RecordedRequest&) {
        return FakeResponse{.status = 200, .body = std::string(1000, 'x'), .mode = FakeResponse::Mode::stall};
    });
    // Declared before the client, so the client is destroyed first, as in the fixture.
    runtime::Runtime rt(runtime::RuntimeOptions{.io_threads = 2, .blocking_threads = 1, .scan_threads = 1});
    HttpClient client;
    // Set while the awaiting frame lives; it goes when the frame does, however it ends.
    auto frame = std::make_shared<int>(0);
    // A weak pointer watches the awaiting coroutine from outside without keeping it alive: it
    // expires when the closure holding the only strong pointer is destroyed.
    std::weak_ptr<int> frame_alive = frame;
    // Atomic, because a thread of the runtime would set it.
    std::atomic<bool> resumed{false};
    asio::co_spawn(
        rt.executor(),
        [&, frame = std::move(frame)]() -> asio::awaitable<void> {
            (void)co_await client.send(get(server.url("/stall")));
            resumed = true;
        },
        asio::detached);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The runtime's own threads run the coroutine, so there is no context to step here and plain
    // polling is enough.
    while (server.request_count() < 1 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(server.request_count(), 1U);

    // After stop() and join() no thread is left to run handlers, so whatever is posted from here
    // on stays queued.
    rt.stop();
    rt.join();
    EXPECT_FALSE(frame_alive.expired()) << "the request holds its caller";
    // Ends the request and posts its cancelled answer. With no thread to run it, the answer stays
    // in the queue and keeps the coroutine alive.
    client.stop();
    EXPECT_FALSE(frame_alive.expired()) << "the cancelled answer waits on the stopped context";
    // Destroys the queued handlers without running them. The coroutine's frame goes with its
    // handler, so it ends without ever passing its co_await, and `resumed` stays false.
    rt.shutdown();
    EXPECT_TRUE(frame_alive.expired()) << "the shutdown ends the caller with the context's other handlers";
    EXPECT_FALSE(resumed);

    // Sent from a context of its own that does run, so the refusal is delivered here, unlike the
    // answer above.
    const HttpResult late = send_one(client, get(server.url("/stall")));
    ASSERT_FALSE(late.has_value());
    EXPECT_EQ(late.error(), HttpError::cancelled);
    EXPECT_EQ(server.request_count(), 1U) << "a stopped client sends nothing";
}

}  // namespace
