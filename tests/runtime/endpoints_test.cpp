/*
 * Checks the table of base addresses for outside services and the URL helpers that requests are
 * built with. Each table is made from a lookup function over a map, so the tests leave the process
 * environment alone. An override replaces a default only if it is an http or https address on this
 * machine without user info, query or fragment; otherwise the default stays. The Url tests then
 * cover joining paths, encoding and appending query values, and telling loopback addresses from
 * others.
 */
#include "runtime/http/endpoints.h"

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "runtime/http/url.h"
#include "runtime/text/percent_encoding.h"

namespace {

using runtime::Endpoint;
using runtime::Endpoints;

// A name that is not in the map gives nullopt, which is not the same as a variable set to the
// empty text. The override cases include the latter, and it too must leave the default in place.
Endpoints with_env(const std::map<std::string, std::string>& env) {
    return Endpoints::from([&](const std::string& name) -> std::optional<std::string> {
        const auto found = env.find(name);
        return found == env.end() ? std::nullopt : std::optional(found->second);
    });
}

TEST(Endpoints, DefaultsAreHttpsWithoutTrailingSlashAndNamesAreDistinct) {
    const Endpoints table = with_env({});
    std::set<std::string> variables;
    for (std::size_t i = 0; i < runtime::kEndpointCount; ++i) {
        const auto endpoint = static_cast<Endpoint>(i);
        const std::string& base = table.base(endpoint);
        EXPECT_FALSE(base.ends_with("/")) << base;
        EXPECT_EQ(base, runtime::default_base(endpoint));
        // The set drops duplicates, so two endpoints that shared a variable would leave it smaller
        // than kEndpointCount in the check after the loop.
        variables.insert(runtime::override_variable(endpoint));
        // The Steam client's debugging endpoint is the one peer on this machine.
        if (endpoint == Endpoint::steam_debug) {
            EXPECT_EQ(base, "http://127.0.0.1:8080");
            // Skips only the two checks below; the slash, default and variable name checks have
            // already run for this endpoint.
            continue;
        }
        EXPECT_TRUE(base.starts_with("https://")) << base;
        EXPECT_FALSE(runtime::url::is_loopback_origin(base)) << base;
    }
    EXPECT_EQ(variables.size(), runtime::kEndpointCount);
    EXPECT_EQ(runtime::override_variable(Endpoint::steam_api), "LUMENHAVEN_STEAM_API_URL");
    EXPECT_EQ(runtime::override_variable(Endpoint::achievement_points), "LUMENHAVEN_ACHIEVEMENT_POINTS_URL");
    EXPECT_EQ(runtime::override_variable(Endpoint::battlenet_version), "LUMENHAVEN_BATTLENET_VERSION_URL");
    EXPECT_EQ(runtime::override_variable(Endpoint::steam_debug), "LUMENHAVEN_STEAM_DEBUG_URL");
}

TEST(Endpoints, OverrideHonouredOnlyForLoopbackBase) {
    struct Case {
        std::string value;
        std::optional<std::string> base;  // nullopt: the override is ignored
    };
    const std::vector<Case> cases = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
        {"https://127.9.8.7:1/api//", "https://127.9.8.7:1/api"},
        {"http://localhost:9000", "http://localhost:9000"},
        {"http://LocalHost:9000", "http://LocalHost:9000"},
        {"http://steam.localhost:9000", "http://steam.localhost:9000"},
        {"http://[::1]:9000/openid", "http://[::1]:9000/openid"},
        {"https://api.steampowered.evil", std::nullopt},
        {"http://128.0.0.1:8080", std::nullopt},
        {"http://10.0.0.1", std::nullopt},
        {"http://0.0.0.0:8080", std::nullopt},
        {"http://localhost.evil.com", std::nullopt},
        {"http://evillocalhost", std::nullopt},
        {"http://127.0.0.1.nip.io", std::nullopt},
        {"http://127.0.0.1@evil.com", std::nullopt},
        {"http://user:pw@127.0.0.1:8080", std::nullopt},
        {"http://evil.com#@127.0.0.1", std::nullopt},
        {"http://evil.com/127.0.0.1", std::nullopt},
        {"http://127.0.0.1:8080/?key=x", std::nullopt},
        {"http://127.0.0.1:8080/#x", std::nullopt},
        {"http://[::ffff:127.0.0.1]", std::nullopt},
        {"ftp://127.0.0.1", std::nullopt},
        {"file:///tmp/x", std::nullopt},
        {"127.0.0.1:8080", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const Endpoints table = with_env({{"LUMENHAVEN_STEAM_API_URL", c.value}});
        // An ignored override must give the default base, not an empty one or an error.
        EXPECT_EQ(table.base(Endpoint::steam_api), c.base.value_or("https://api.steampowered.com"))
            << c.value;
        // A second endpoint is checked so that an override of one cannot spill over to another.
        EXPECT_EQ(table.base(Endpoint::steam_store), "https://store.steampowered.com") << c.value;
    }
}

TEST(Endpoints, EachEndpointReadsItsOwnVariable) {
    std::map<std::string, std::string> env;
    for (std::size_t i = 0; i < runtime::kEndpointCount; ++i) {
        // Every endpoint gets its own port, 1000 plus its index, so reading a neighbour's variable
        // would show as a wrong number.
        env[runtime::override_variable(static_cast<Endpoint>(i))] =
            "http://127.0.0.1:" + std::to_string(1000 + i);
    }
    const Endpoints table = with_env(env);
    for (std::size_t i = 0; i < runtime::kEndpointCount; ++i) {
        EXPECT_EQ(table.base(static_cast<Endpoint>(i)), "http://127.0.0.1:" + std::to_string(1000 + i));
    }
    // Port 1000 means index 0, so this line relies on steam_api being the first enumerator.
    EXPECT_EQ(table.url(Endpoint::steam_api, "/ISteamUser/GetFriendList/v1/"),
              "http://127.0.0.1:1000/ISteamUser/GetFriendList/v1/");
}

TEST(Url, JoinPutsExactlyOneSlash) {
    struct Case {
        std::string_view base, path, joined;
    };
    const std::vector<Case> cases = {
        {"https://a.example", "x", "https://a.example/x"},
        {"https://a.example", "/x", "https://a.example/x"},
        {"https://a.example/", "x", "https://a.example/x"},
        {"https://a.example/", "/x", "https://a.example/x"},
        {"https://a.example//", "//x/y/", "https://a.example/x/y/"},
        {"https://a.example/openid", "login", "https://a.example/openid/login"},
        {"https://a.example", "", "https://a.example/"},
        {"https://a.example", "x?q=1", "https://a.example/x?q=1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runtime::url::join(c.base, c.path), c.joined) << c.base << " + " << c.path;
    }
}

TEST(Url, QueryValuesArePercentEncoded) {
    EXPECT_EQ(runtime::percent_encoding::encode_component("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(runtime::percent_encoding::encode_component("a b&c=d/e?f+g,h%"),
              "a%20b%26c%3Dd%2Fe%3Ff%2Bg%2Ch%25");
    // Encoding goes byte by byte, so the two UTF-8 bytes of one letter become two escapes.
    EXPECT_EQ(runtime::percent_encoding::encode_component("Caf\xC3\xA9"), "Caf%C3%A9");
    // The explicit length is needed because a view made from the bare literal would end at the
    // zero byte and be empty.
    EXPECT_EQ(runtime::percent_encoding::encode_component(std::string_view("\0\xFF", 2)), "%00%FF");

    // The & inside K&Y and the comma in 1,2 must be escaped, or the first would split the value in
    // two. An empty value keeps its name and equals sign.
    const std::vector<runtime::url::QueryParam> params = {{"key", "K&Y"}, {"steamids", "1,2"}, {"empty", ""}};
    EXPECT_EQ(runtime::url::with_query("https://a/x", params), "https://a/x?key=K%26Y&steamids=1%2C2&empty=");
    // The separator depends on the URL: & after an existing query, nothing after a bare question
    // mark, and a question mark if there is none. Without parameters the URL stays as it was.
    EXPECT_EQ(runtime::url::with_query("https://a/x?v=1", params),
              "https://a/x?v=1&key=K%26Y&steamids=1%2C2&empty=");
    EXPECT_EQ(runtime::url::with_query("https://a/x?", params),
              "https://a/x?key=K%26Y&steamids=1%2C2&empty=");
    EXPECT_EQ(runtime::url::with_query("https://a/x", {}), "https://a/x");
}

TEST(Url, LoopbackOrigin) {
    const std::vector<std::pair<std::string_view, bool>> cases = {
        {"http://127.0.0.1/x?key=1", true},
        {"https://127.255.255.254:443", true},
        {"http://localhost", true},
        {"http://a.b.localhost:1/", true},
        {"http://[::1]/", true},
        {"http://user@127.0.0.1/", true},
        {"http://127.0.0.1@example.com/", false},
        {"http://example.com/?u=http://127.0.0.1", false},
        {"http://[::2]/", false},
        {"http://.localhost/", false},
        {"ws://127.0.0.1/", false},
        {"not a url", false},
    };
    for (const auto& [url, loopback] : cases) {
        EXPECT_EQ(runtime::url::is_loopback_origin(url), loopback) << url;
    }
}

}  // namespace
