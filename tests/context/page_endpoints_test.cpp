// The page's outside addresses as the program hands them over: the script that defines them from the
// endpoints table, and the image source that the page's policy gains for an http override.
#include "context/page_endpoints.h"

#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

runtime::Endpoints endpoints_with(std::map<std::string, std::string> overrides) {
    return runtime::Endpoints::from([overrides](const std::string& name) -> std::optional<std::string> {
        const auto it = overrides.find(name);
        return it == overrides.end() ? std::nullopt : std::optional(it->second);
    });
}

// The object literal the script freezes, read back as JSON.
nlohmann::json defined_bases(const std::string& script) {
    const std::string start = "Object.freeze(";
    const auto from = script.find(start);
    const auto to = script.find(')', from);
    EXPECT_NE(from, std::string::npos) << script;
    EXPECT_EQ(script.rfind("Object.defineProperty(window, '__LUMENHAVEN_ENDPOINTS__'", 0), 0U) << script;
    return nlohmann::json::parse(script.substr(from + start.size(), to - from - start.size()));
}

TEST(PageEndpoints, TheScriptDefinesTheTablesBasesOverridesIncluded) {
    EXPECT_EQ(defined_bases(context::page_endpoints_script(endpoints_with({}))),
              (nlohmann::json{{"steamMedia", "https://cdn.akamai.steamstatic.com"},
                              {"steamStore", "https://store.steampowered.com"},
                              {"steamCommunity", "https://steamcommunity.com"}}));
    const auto overridden = endpoints_with({{"LUMENHAVEN_STEAM_MEDIA_URL", "http://127.0.0.1:4100/cdn/"},
                                            {"LUMENHAVEN_STEAM_STORE_URL", "http://127.0.0.1:4101"},
                                            {"LUMENHAVEN_STEAM_COMMUNITY_URL", "http://localhost:4102"}});
    EXPECT_EQ(defined_bases(context::page_endpoints_script(overridden)),
              (nlohmann::json{{"steamMedia", "http://127.0.0.1:4100/cdn"},
                              {"steamStore", "http://127.0.0.1:4101"},
                              {"steamCommunity", "http://localhost:4102"}}));
}

TEST(PageEndpoints, OnlyAnHttpImageOriginJoinsThePolicysImageSources) {
    const std::string html = "<meta content=\"default-src 'self'; img-src 'self' https: data:\">";
    struct Case {
        std::map<std::string, std::string> overrides;
        std::string html;
        std::string expected;
    };
    const Case cases[] = {
        // The built-in CDN is https, which the policy admits already.
        {{}, html, html},
        {{{"LUMENHAVEN_STEAM_MEDIA_URL", "https://localhost:4443"}}, html, html},
        // The origin alone, not the base's path; other overrides change nothing.
        {{{"LUMENHAVEN_STEAM_MEDIA_URL", "http://127.0.0.1:4100/cdn"}},
         html,
         "<meta content=\"default-src 'self'; img-src http://127.0.0.1:4100 'self' https: data:\">"},
        {{{"LUMENHAVEN_STEAM_STORE_URL", "http://127.0.0.1:4101"}}, html, html},
        // A page without image sources is left alone.
        {{{"LUMENHAVEN_STEAM_MEDIA_URL", "http://127.0.0.1:4100"}}, "<p>no policy</p>", "<p>no policy</p>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(context::with_image_source(c.html, endpoints_with(c.overrides)), c.expected) << c.html;
    }
}

}  // namespace
