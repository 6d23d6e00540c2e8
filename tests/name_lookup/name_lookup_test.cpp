// The HTTP client against a name server that stops answering: the system's resolver asks only the test's
// own server on 127.0.0.1 (with-local-resolver.sh, inside a private network), which drops queries or
// answers them late. A lookup in progress must hold up no other request, and a request that ends for any
// reason mid-lookup must end then, not when its lookup gives up.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio.hpp>
#include <gtest/gtest.h>

#include "fake_name_server.h"
#include "private_network.h"
#include "runtime/async/task_group.h"
#include "runtime/http/http_client.h"
#include "support/curl_global.h"
#include "support/fake_http_server.h"

namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;
using runtime::HttpClient;
using runtime::HttpError;
using runtime::HttpRequest;
using runtime::HttpResult;
using test_support::FakeHttpServer;
using test_support::FakeNameServer;
using test_support::FakeResponse;
using test_support::RecordedRequest;

// "At once", for a machine under load: the stalled lookups below take about 10 s (two tries of 5 s).
constexpr auto kAtOnce = std::chrono::milliseconds(1500);
constexpr const char* kSilentName = "silent.lumenhaven.test";
constexpr const char* kLateName = "late.lumenhaven.test";
constexpr const char* kHostsFileName = "lookup.hosts-file.test";

// Whether every name server of the system's resolver is the test's own.
bool resolver_is_local() {
    std::ifstream conf("/etc/resolv.conf");
    std::string word;
    int servers = 0;
    while (conf >> word) {
        if (word != "nameserver") {
            continue;
        }
        std::string address;
        conf >> address;
        if (address != "127.0.0.1") {
            return false;
        }
        ++servers;
    }
    return servers > 0;
}

std::size_t thread_count() {
    const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

double ms_since(Clock::time_point start, Clock::time_point end = Clock::now()) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Drives `io` until `done` holds, within a bound far beyond a stalled lookup's 10 s.
template <class Pred>
bool run_until(asio::io_context& io, Pred done) {
    const auto give_up = Clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (Clock::now() > give_up) {
            return false;
        }
        io.run_for(std::chrono::milliseconds(5));
        if (io.stopped()) {
            io.restart();
        }
    }
    return true;
}

// A request's result and when it came.
struct Outcome {
    std::optional<HttpResult> result;
    Clock::time_point at{};

    [[nodiscard]] bool done() const { return result.has_value(); }
};

asio::awaitable<void> send_into(HttpClient& client, HttpRequest request, Outcome& outcome) {
    outcome.result = co_await client.send(std::move(request));
    outcome.at = Clock::now();
}

HttpRequest get(std::string url, std::chrono::milliseconds timeout) {
    HttpRequest request(std::move(url));
    request.timeout = timeout;
    return request;
}

class NameLookupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(e2e::network_is_private() && resolver_is_local())
            << "needs its own name server: run it through ctest (tests/e2e/in-private-network.sh with "
               "tests/name_lookup/with-local-resolver.sh)";
        names.emplace(std::map<std::string, std::string>{{kLateName, "127.0.0.1"}});
        ASSERT_TRUE(names->listening()) << "127.0.0.1:53 is taken";
        server.route("GET", "/quick", [](const RecordedRequest&) { return FakeResponse{.body = "ok"}; });
    }

    // The test web server's URL under `name` in place of 127.0.0.1.
    [[nodiscard]] std::string url_at(const std::string& name, const std::string& path) const {
        return "http://" + name + ":" + std::to_string(server.port()) + path;
    }

    std::optional<FakeNameServer> names;
    FakeHttpServer server;
};

enum class Ending { own_time_limit, caller_cancelled, group_stopped, client_destroyed };

struct EndingRow {
    const char* label;
    Ending ending;
    HttpError expected;
};

// A request whose lookup hangs ends in each of the ways a request can end; it ends then, and a request to
// 127.0.0.1 sent right after it is answered at once, not after the other's lookup.
TEST_F(NameLookupTest, ARequestEndedMidLookupEndsAtOnceAndHoldsUpNoOther) {
    constexpr auto kTimeLimit = std::chrono::milliseconds(800);
    const EndingRow rows[] = {
        {"its own time limit", Ending::own_time_limit, HttpError::timeout},
        {"its caller cancelled", Ending::caller_cancelled, HttpError::cancelled},
        {"its task group stopped", Ending::group_stopped, HttpError::cancelled},
        {"the client destroyed", Ending::client_destroyed, HttpError::cancelled},
    };
    for (const EndingRow& row : rows) {
        SCOPED_TRACE(row.label);
        asio::io_context io;
        auto client = std::make_unique<HttpClient>();  // ends before `io`, so every result reaches it
        runtime::TaskGroup group(
            io.get_executor(), [](const std::exception_ptr&) {}, "lookups");
        asio::cancellation_signal signal;
        Outcome stalled;
        Outcome loopback;
        const std::size_t queries_before = names->queries(kSilentName);

        const auto sent = Clock::now();
        const auto limit = row.ending == Ending::own_time_limit ? kTimeLimit : std::chrono::minutes(5);
        HttpRequest request = get(url_at(kSilentName, "/quick"), limit);
        if (row.ending == Ending::group_stopped) {
            ASSERT_TRUE(group.spawn(send_into(*client, std::move(request), stalled)));
        } else {
            asio::co_spawn(io, send_into(*client, std::move(request), stalled),
                           asio::bind_cancellation_slot(signal.slot(), asio::detached));
        }
        // The lookup is under way once the name server saw its query.
        ASSERT_TRUE(run_until(io, [&] { return names->queries(kSilentName) > queries_before; }));
        ASSERT_FALSE(stalled.done());

        auto ended = Clock::now();
        switch (row.ending) {
            case Ending::own_time_limit:
                ended = sent + kTimeLimit;
                ASSERT_TRUE(
                    run_until(io, [&] { return Clock::now() > ended + std::chrono::milliseconds(100); }));
                break;
            case Ending::caller_cancelled:
                signal.emit(asio::cancellation_type::terminal);
                break;
            case Ending::group_stopped:
                group.stop();
                break;
            case Ending::client_destroyed:
                client.reset();
                break;
        }
        const auto loopback_sent = Clock::now();
        if (client) {
            asio::co_spawn(io,
                           send_into(*client, get(server.url("/quick"), std::chrono::seconds(20)), loopback),
                           asio::detached);
        }
        ASSERT_TRUE(run_until(io, [&] { return stalled.done() && (!client || loopback.done()); }));

        const double stalled_ms = ms_since(ended, stalled.at);
        const double loopback_ms = client ? ms_since(loopback_sent, loopback.at) : 0.0;
        std::cout << "[ figures  ] " << row.label << ": the stalled request ended " << stalled_ms
                  << " ms after its end";
        if (client) {
            std::cout << "; a request to 127.0.0.1 took " << loopback_ms << " ms";
        }
        std::cout << std::endl;
        ASSERT_FALSE(stalled.result->has_value());
        EXPECT_EQ(stalled.result->error(), row.expected) << runtime::http_error_code(stalled.result->error());
        EXPECT_LT(stalled_ms, static_cast<double>(kAtOnce.count()));
        if (client) {
            ASSERT_TRUE(loopback.result->has_value()) << runtime::http_error_code(loopback.result->error());
            EXPECT_EQ((*loopback.result)->body, "ok");
            EXPECT_LT(loopback_ms, static_cast<double>(kAtOnce.count()));
        }
        client.reset();
    }
}

// A lookup cut off by a cancellation may still get its answer later: it does so on its own, without the
// request (whose memory is gone by then), and leaves no thread behind. Names keep resolving as the system
// resolves them: from the hosts file without a query, else from the name server.
TEST_F(NameLookupTest, ACutOffLookupFinishesAloneAndNamesStillResolve) {
    constexpr auto kLateBy = std::chrono::seconds(3);
    asio::io_context io;
    auto client = std::make_unique<HttpClient>();
    const std::size_t threads_before = thread_count();
    names->answer_after(kLateBy);

    asio::cancellation_signal signal;
    Outcome cut_off;
    asio::co_spawn(io, send_into(*client, get(url_at(kLateName, "/quick"), std::chrono::minutes(5)), cut_off),
                   asio::bind_cancellation_slot(signal.slot(), asio::detached));
    ASSERT_TRUE(run_until(io, [&] { return names->queries(kLateName) > 0; }));
    const auto cancelled = Clock::now();
    signal.emit(asio::cancellation_type::terminal);
    ASSERT_TRUE(run_until(io, [&] { return cut_off.done(); }));
    const double cut_off_ms = ms_since(cancelled, cut_off.at);
    std::cout << "[ figures  ] the cancelled request ended " << cut_off_ms << " ms after its cancellation"
              << std::endl;
    ASSERT_FALSE(cut_off.result->has_value());
    EXPECT_EQ(cut_off.result->error(), HttpError::cancelled);
    EXPECT_LT(cut_off_ms, static_cast<double>(kAtOnce.count()));

    // The late answers arrive; the lookup's thread takes them and ends.
    ASSERT_TRUE(run_until(io,
                          [&] {
                              return names->answers(kLateName) >= names->queries(kLateName) &&
                                     thread_count() <= threads_before;
                          }))
        << thread_count() << " threads, " << threads_before << " before";
    EXPECT_EQ(server.request_count(), 0u);

    names->answer_after(std::chrono::milliseconds(0));
    for (const char* name : {kLateName, kHostsFileName}) {
        SCOPED_TRACE(name);
        Outcome answered;
        asio::co_spawn(io,
                       send_into(*client, get(url_at(name, "/quick"), std::chrono::seconds(20)), answered),
                       asio::detached);
        ASSERT_TRUE(run_until(io, [&] { return answered.done(); }));
        ASSERT_TRUE(answered.result->has_value()) << runtime::http_error_code(answered.result->error());
        EXPECT_EQ((*answered.result)->body, "ok");
    }
    EXPECT_EQ(names->queries(kHostsFileName), 0u);
    EXPECT_EQ(server.request_count(), 2u);
    client.reset();
}

}  // namespace
