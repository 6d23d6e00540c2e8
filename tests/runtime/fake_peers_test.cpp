/*
 * Checks a JSON script that maps endpoint names to lists of scripted replies. One test feeds
 * malformed texts to the parser and looks for a telling fragment in each error. The others parse a
 * valid script, install the first peer's routes on a local fake server and fetch them through the
 * real HttpClient. Each exchange is a coroutine on an io_context owned by the test, so io.run()
 * returns once the replies are in and the checks after it read finished results.
 */
#include <boost/asio.hpp>
#include <gtest/gtest.h>

#include "runtime/http/http_client.h"
#include "runtime/http/url.h"
#include "support/curl_global.h"
#include "support/scripted_routes.h"

namespace {

namespace asio = boost::asio;
using test_support::parse_scripted_routes;

TEST(ScriptedRoutes, RefusesMalformedFiles) {
    // Each pair holds a script and a fragment that its error must contain. A repeated key is
    // refused with the same message as a text that is not an object, and 200.0 is refused although
    // its value is whole, so a status has to be written as an integer.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[]", "one JSON object"},
        {R"({"STEAM_API":[],"STEAM_API":[]})", "one JSON object"},
        {R"({"NOT_A_PEER":[]})", "unknown endpoint NOT_A_PEER"},
        {R"({"STEAM_API":{}})", "must be a list"},
        {R"({"STEAM_API":[{"method":"GET"}]})", "needs a \"path\""},
        {R"({"STEAM_API":[{"path":"/a","status":99}]})", "HTTP status"},
        {R"({"STEAM_API":[{"path":"/a","status":200.0}]})", "HTTP status"},
        {R"({"STEAM_API":[{"path":"/a","delay_ms":-1}]})", "delay_ms"},
    };
    for (const auto& [text, expected] : cases) {
        std::string error;
        EXPECT_FALSE(parse_scripted_routes(text, error)) << text;
        EXPECT_NE(error.find(expected), std::string::npos) << text << " gave " << error;
    }
}

TEST(ScriptedRoutes, ServesTheScriptedReplies) {
    std::string error;
    const auto peers = parse_scripted_routes(R"({"PRODUCT_API":[
        {"method":"POST","path":"/v1/errors","status":202,"body":"ok"},
        {"path":"/v1/me","headers":{"x-kind":"fake"},"body":{"id":7,"name":"Ada"}}]})",
                                             error);
    ASSERT_TRUE(peers) << error;
    // Fatal, because the lines below index the first peer.
    ASSERT_EQ(peers->size(), 1u);
    EXPECT_EQ((*peers)[0].endpoint, runtime::Endpoint::product_api);

    test_support::FakeHttpServer server;
    test_support::install_routes(server, (*peers)[0]);
    runtime::HttpClient client;
    asio::io_context io;
    std::vector<runtime::HttpResult> results;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            // Requests are named first: g++ 12 destroys a braced temporary inside co_await twice.
            for (auto request : {runtime::HttpRequest(server.url("/v1/errors"), "POST"),
                                 runtime::HttpRequest(server.url("/v1/me")),
                                 runtime::HttpRequest(server.url("/v1/unscripted"))}) {
                // The requests go out one after another, so the results keep the order errors, me,
                // unscripted that the checks below index by.
                results.push_back(co_await client.send(std::move(request)));
            }
        },
        asio::detached);
    io.run();
    ASSERT_EQ(results.size(), 3u);
    ASSERT_TRUE(results[0] && results[1] && results[2]);
    EXPECT_EQ(results[0]->status, 202);
    EXPECT_EQ(results[0]->body, "ok");
    // This route names neither a method nor a status, so it answers a GET with 200.
    EXPECT_EQ(results[1]->status, 200);
    // An object given as the body is served as its compact JSON text, while the string body above
    // is served bare, without its quotes.
    EXPECT_EQ(results[1]->body, R"({"id":7,"name":"Ada"})");
    EXPECT_EQ(results[1]->header("x-kind"), "fake");
    EXPECT_EQ(results[2]->status, 404);
}

TEST(ScriptedRoutes, StoreItemsAnswerTheRequestedIds) {
    std::string error;
    const auto peers = parse_scripted_routes(R"({"STEAM_API":[{"path":"/IStoreBrowseService/GetItems/v1/",
        "store_items":{"440":{"appid":440,"tagids":[19]},"570":{"appid":570}}}]})",
                                             error);
    ASSERT_TRUE(peers) << error;
    test_support::FakeHttpServer server;
    test_support::install_routes(server, (*peers)[0]);
    runtime::HttpClient client;
    asio::io_context io;
    std::optional<runtime::HttpResult> result;
    // The ids are asked for in the order 570, 1, 440. No item is scripted for 1, so it is left out
    // without an error, and the reply follows the order of the request, not that of the script,
    // where 440 comes first.
    const std::string input = R"({"ids":[{"appid":570},{"appid":1},{"appid":440}]})";
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            const runtime::url::QueryParam query[] = {{"input_json", input}};
            runtime::HttpRequest request(
                runtime::url::with_query(server.url("/IStoreBrowseService/GetItems/v1/"), query));
            result = co_await client.send(std::move(request));
        },
        asio::detached);
    io.run();
    ASSERT_TRUE(result && *result);
    EXPECT_EQ((*result)->body, R"({"response":{"store_items":[{"appid":570},{"appid":440,"tagids":[19]}]}})");

    // The keys of store_items have to be numeric ids, and the whole has to be an object, not a
    // list.
    EXPECT_FALSE(parse_scripted_routes(R"({"STEAM_API":[{"path":"/x","store_items":{"abc":{}}}]})", error));
    EXPECT_FALSE(parse_scripted_routes(R"({"STEAM_API":[{"path":"/x","store_items":[]}]})", error));
}

}  // namespace
