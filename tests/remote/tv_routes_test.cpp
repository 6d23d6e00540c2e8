// The television routes over a real TLS connection: the route table, the token, the state and art bodies,
// the last-seen spacing and the request head limits at the byte level.

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "remote/connection_fixture.h"
#include "remote/server/routes.h"

namespace remote_test {
namespace {

// Sends hand-written request heads over TLS to the television routes and compares the bytes that
// come back. get() builds a request, exchange() opens a new connection for it and reads until the
// server closes, and body_of() cuts the head off a response. The server answers from the fixture's
// watches, clock and database, so a test sets those first and then asks. A connection carries one
// request and ends after its response, or ends without one.
class RemoteTvRoutes : public ConnectionTest {
  protected:
    // The whole response to `request`; empty when the server closed without one.
    std::string exchange(const std::string& request, std::size_t chunk = 0) {
        auto client = raw();
        EXPECT_TRUE(client.connect());
        // A chunk of 1 sends the request byte by byte; the default of 0 sends it as one write.
        EXPECT_TRUE(client.write(request, chunk));
        auto response = client.read_all();
        // The close is part of what each exchange checks, also when a response was read.
        EXPECT_TRUE(client.closed());
        return response;
    }
    static std::string get(const std::string& path, const std::string& token) {
        std::string request = "GET " + path + " HTTP/1.1\r\nHost: tv\r\n";
        // An empty token leaves the header out altogether, which is a different case from a wrong
        // token.
        if (!token.empty()) {
            request += "Authorization: Bearer " + token + "\r\n";
        }
        return request + "\r\n";
    }
    static std::string body_of(const std::string& response) {
        const auto end = response.find("\r\n\r\n");
        // The 4 skips the blank line's own bytes. A response without one gives an empty body.
        return end == std::string::npos ? "" : response.substr(end + 4);
    }
};

// Expected responses come from the server's own writer, so comparisons with it test the choice of
// status and body; the head's format is pinned by the literal texts in other tests.
std::string plain(std::string_view status, std::string_view body) {
    return remote::server::write_http_response(status, "text/plain", body);
}

TEST_F(RemoteTvRoutes, RouteTableOrderOfChecks) {
    const auto device = seed_device();
    // The cases fix which check answers first. A POST without a token gets 404, so the method is
    // judged before the token. /v1/tv/ gets 401 without a token and 404 with one, so under that
    // prefix the token is judged before the exact path. Paths and the word Bearer are
    // case-sensitive, and a token with one digit too many is unknown. A known route without art
    // says "no art", not "not found".
    const struct {
        std::string request;
        std::string response;
    } cases[] = {
        {"POST /v1/tv/state HTTP/1.1\r\n\r\n", plain("404 Not Found", "not found")},
        {get("/v1/tv/State", device.token), plain("404 Not Found", "not found")},
        {get("/v1/tv/", ""), plain("401 Unauthorized", "unpaired")},
        {get("/v1/tv/", device.token), plain("404 Not Found", "not found")},
        {get("/v2/tv/state", device.token), plain("404 Not Found", "not found")},
        {get("/v1/tv/state", ""), plain("401 Unauthorized", "unpaired")},
        {get("/v1/tv/state", "0123unknown"), plain("401 Unauthorized", "unpaired")},
        {get("/v1/tv/state", device.token + "0"), plain("401 Unauthorized", "unpaired")},
        {"GET /v1/tv/state HTTP/1.1\r\nAuthorization: BEARER " + device.token + "\r\n\r\n",
         plain("401 Unauthorized", "unpaired")},
        {get("/v1/tv/art", device.token), plain("404 Not Found", "no art")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exchange(c.request), c.response) << c.request;
    }
    // The route table holds exactly the two routes.
    ASSERT_EQ(remote::server::tv_routes().size(), 2u);
    EXPECT_EQ(remote::server::tv_routes()[0].path, "/v1/tv/state");
    EXPECT_EQ(remote::server::tv_routes()[1].path, "/v1/tv/art");
}

TEST_F(RemoteTvRoutes, StateBodyAsGoldenJson) {
    const auto device = seed_device();
    remote::NowPlaying game;
    game.id = "570";
    game.name = "Dota 2";
    game.started_at = 1'699'999'000'000;
    now_playing_.tx->send_replace(game);
    // Builds an item by its age against the fixture's clock; a negative age lies in the future.
    auto achievement = [&](const char* id, std::int64_t age) {
        remote::Achievement a;
        a.id = id;
        a.app_id = 570;
        a.api_name = id;
        a.name = id;
        a.unlocked_at = now_ms_.load() - age;
        return a;
    };
    // The limit is ten minutes, 600,000 ms: an age of 600,001 drops "gone" and 599,999 keeps
    // "kept". "later" is one second ahead of the clock and stays in.
    achievements_.tx->send_replace(
        {achievement("gone", 600'001), achievement("kept", 599'999), achievement("later", -1'000)});

    // The query must not keep the path from matching its route.
    const auto response = exchange(get("/v1/tv/state?x=1", device.token));
    // The prefix stops before the length's digits, which depend on the body compared below.
    ASSERT_TRUE(response.starts_with("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "))
        << response;
    const std::string links = R"("links":{"guide":"","steamGuides":"","all":""})";
    // Compared as text and not as parsed JSON, so key order and the written nulls are fixed too.
    // With the clock at 1,700,000,000,000 the kept item reads 1,699,999,400,001.
    EXPECT_EQ(
        body_of(response),
        R"({"host":{"id":"host-1","name":"Studio"},)"
        R"("nowPlaying":{"source":"steam","id":"570","name":"Dota 2","artUrl":null,"startedAt":1699999000000},)"
        R"("lighting":{"available":false,"enabled":false,"syncAll":false,"showing":null,"game":null},)"
        R"("media":null,"achievements":[)"
        R"({"id":"kept","appId":570,"game":null,"apiName":"kept","name":"kept","description":"",)"
        R"("iconUrl":null,"unlockedAt":1699999400001,"globalPercent":null,"points":null,)" +
            links + "}," +
            R"({"id":"later","appId":570,"game":null,"apiName":"later","name":"later","description":"",)"
            R"("iconUrl":null,"unlockedAt":1700000001000,"globalPercent":null,"points":null,)" +
            links + "}]}");
}

TEST_F(RemoteTvRoutes, ArtIsServedDecodedAsJpegOrRefused) {
    const auto device = seed_device();
    // The length is given because the bytes contain a NUL, where a plain C string would end.
    const std::string png("\x89PNG\r\n\x1a\n\0\x01", 10);
    art_.tx->send_replace(remote::MediaArt{7, "data:image/png;base64,iVBORw0KGgoAAQ=="});
    // The content type is image/jpeg even for a data URL that says PNG; it does not follow the
    // URL.
    EXPECT_EQ(exchange(get("/v1/tv/art", device.token)),
              remote::server::write_http_response("200 OK", "image/jpeg", png));

    // Three URLs that are refused: one without a comma, one whose last letter R sets a bit that
    // the padding leaves unused (Q is 16, R is 17), and one without its padding.
    for (const char* url : {"data:image/png;base64", "data:image/png;base64,iVBORw0KGgoAAR==",
                            "data:image/png;base64,iVBORw0KGgoAAQ"}) {
        art_.tx->send_replace(remote::MediaArt{8, url});
        EXPECT_EQ(exchange(get("/v1/tv/art", device.token)), plain("404 Not Found", "no art")) << url;
    }
}

TEST_F(RemoteTvRoutes, LastSeenWrittenOncePerMinute) {
    const auto device = seed_device();
    // Seeding alone leaves the field empty, so the first value below comes from the request.
    ASSERT_EQ(last_seen(device.id), std::nullopt);
    (void)exchange(get("/v1/tv/state", device.token));
    const auto first = last_seen(device.id);
    ASSERT_TRUE(first.has_value());

    clock_.advance(30s);
    (void)exchange(get("/v1/tv/state", device.token));
    EXPECT_EQ(last_seen(device.id), first) << "30 s later: no second write";

    clock_.advance(30s);  // 60 s after the first write
    (void)exchange(get("/v1/tv/art", device.token));
    // Exactly 60 s is enough for a second write, and the stored value is in seconds. The art
    // request counts as contact although no art has been published.
    EXPECT_EQ(last_seen(device.id), *first + 60);
}

TEST_F(RemoteTvRoutes, HeadAssembledFromSingleBytes) {
    const auto device = seed_device();
    // The blank line itself is split over four writes, so it can be found only in the collected
    // bytes.
    EXPECT_TRUE(exchange(get("/v1/tv/state", device.token), 1).starts_with("HTTP/1.1 200 OK\r\n"));
}

TEST_F(RemoteTvRoutes, HeadLimitCountsOnlyWithoutTerminator) {
    const auto device = seed_device();
    {
        // 9,000 bytes and no blank line: closed without a response.
        auto client = raw();
        ASSERT_TRUE(client.connect());
        ASSERT_TRUE(client.write("GET /v1/tv/state HTTP/1.1\r\nX: " + std::string(9'000, 'a')));
        EXPECT_EQ(client.read_all(), "");
        EXPECT_TRUE(client.closed());
    }
    {
        // The blank line arrives in the read that crosses 8,192 bytes: answered. The head goes as one
        // write of 8,200 bytes so the reader's 1,024-byte reads end past the limit with the terminator.
        std::string head = "GET /v1/tv/state HTTP/1.1\r\nAuthorization: Bearer " + device.token + "\r\nX: ";
        // 8,196 bytes and the four of the blank line make 8,200. Eight reads of 1,024 bytes end at
        // 8,192 without a complete blank line; the ninth brings the last eight bytes.
        head += std::string(8'196 - head.size(), 'a') + "\r\n\r\n";
        // Guards the test itself: with a higher limit the head would no longer cross it.
        ASSERT_GT(head.size(), remote::server::kHeadLimit);
        EXPECT_TRUE(exchange(head).starts_with("HTTP/1.1 200 OK\r\n"));
    }
}

TEST_F(RemoteTvRoutes, MalformedHeadsClosedSilently) {
    // The first head has no target and the second holds a byte that is not valid UTF-8. exchange()
    // also checks that the connection was closed.
    for (const std::string& request :
         {std::string("GET\r\n\r\n"), std::string("GET /\xff HTTP/1.1\r\n\r\n")}) {
        EXPECT_EQ(exchange(request), "");
    }
}

}  // namespace
}  // namespace remote_test
