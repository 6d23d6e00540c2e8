// A new user's whole first day with the real program, driven through its page as a user drives it (mouse,
// keyboard, what the screen shows), against loopback fakes of Steam, its sign-in provider and the product
// service, with a Steam client folder of 200 installed games and a library of 5,000: the three gates, the
// Library failing and recovering, search, covers, sort and details, the group filled to its limit, the
// product account, the appearance, the Lounge by keyboard; then a second start on the same home that must
// keep all of it, and a tour of every screen with a screenshot each. A failed step names itself and keeps a
// screenshot and the page's console; any page exception, console error or request leaving loopback fails.
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "page_driver.h"
#include "page_geometry.h"
#include "program_fixture.h"
#include "support/curl_global.h"
#include "support/fake_openid.h"
#include "support/fake_product.h"
#include "support/fake_steam.h"
#include "support/road_scenario.h"
#include "support/steam_launch_stand_in.h"
#include "support/tls_front.h"

namespace {

using namespace std::chrono_literals;
using e2e::inside;
using e2e::kCallLimit;
using e2e::kStartLimit;
using e2e::role;
using test_support::FakeSteam;

constexpr auto kStep = 30s;
// The whole library through the store's metadata: generous on a loaded two-core machine.
constexpr auto kLibraryLimit = 120s;

// The library search's match for "PORTAL": the name holds the text, case aside.
bool holds_portal(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name.find("portal") != std::string::npos;
}

// The one home, fakes and world both runs share: the second start must find what the first wrote.
struct World {
    test_support::TempHome home;
    std::uint16_t port = 0;
    test_support::RoadScenario scenario = test_support::make_road_scenario();
    test_support::RoadSteamFolder folder;
    FakeSteam steam;
    test_support::FakeOpenId openid;
    std::unique_ptr<test_support::TlsFront> openid_tls;
    test_support::FakeProduct product;
    bool road_finished = false;
};

World* world = nullptr;

class MainRoad : public ::testing::Test {
  protected:
    static void TearDownTestSuite() {
        delete world;
        world = nullptr;
    }

    void SetUp() override {
        if (!e2e::network_is_private()) {
            GTEST_SKIP() << e2e::kPrivateNetworkNeeded;
        }
        if (!e2e::keyring_is_private()) {
            GTEST_SKIP() << e2e::kKeyringNeeded;
        }
        const char* tls = std::getenv("LUMENHAVEN_E2E_TLS_DIR");
        if (tls == nullptr) {
            GTEST_SKIP() << "needs the run's certificate authority of in-private-network.sh";
        }
        if (world == nullptr) {
            world = new World();
            world->port = e2e::free_port();
            ASSERT_NE(world->port, 0);
            e2e::prepare_program_home(world->home, world->port);
            make_world(tls);
        }
    }

    static void make_world(const std::filesystem::path& tls) {
        World& w = *world;
        const auto& s = w.scenario;
        w.folder = test_support::write_road_steam_folder(s, w.home.home(), std::time(nullptr));
        // Steam refuses the first key it is asked about; players() answers once the test turns to the
        // good key.
        w.steam.reply(FakeSteam::kPlayerSummaries, 403, "Forbidden");
        w.steam.store_catalogue(test_support::road_store_items(s));
        std::vector<std::string> ids;
        for (const auto& entry : s.friends) {
            ids.push_back(entry.steam_id);
        }
        // The store knows nothing beyond the library, so a poll's suggestions come from the library.
        w.steam.reply("/api/storesearch/", 200, R"({"total":0,"items":[]})");
        w.steam.friend_lists({{s.user_id, {.status = 200, .body = FakeSteam::friend_list_body(ids)}}});
        libraries(/*user_fails=*/true);
        // The provider is reached over https, as open_external opens nothing else; its certificate comes
        // from the run's own authority, which only this run's mount namespace trusts.
        w.openid_tls =
            std::make_unique<test_support::TlsFront>(w.openid.port(), tls / "server.pem", tls / "server.key");
        w.openid.set_public_base(w.openid_tls->url("/openid"));
        w.product.set_account(s.user_id, {});
        e2e::point_at(w.home, e2e::kSteamEndpoints, w.steam.server().url());
        e2e::point_at(w.home, runtime::Endpoint::steam_openid, w.openid.base());
        e2e::point_at(w.home, runtime::Endpoint::product_api, w.product.base_url());
    }

    // Every member's library; the user's own fails with a server error until the test clears it.
    static void libraries(bool user_fails) {
        World& w = *world;
        std::map<std::string, test_support::FakeResponse> by_id;
        by_id[w.scenario.user_id] =
            user_fails ? test_support::FakeResponse{.status = 500, .body = "Internal Server Error"}
                       : test_support::FakeResponse{.status = 200, .body = road_user_games_body(w.scenario)};
        for (const auto& entry : w.scenario.friends) {
            by_id[entry.steam_id] = {.status = 200, .body = road_owned_games_body(w.scenario, entry.owned)};
        }
        by_id[w.scenario.stranger_id] = {
            .status = 200, .body = road_owned_games_body(w.scenario, {w.scenario.games[0].app_id})};
        w.steam.libraries(std::move(by_id));
    }

    std::unique_ptr<e2e::Program> start(const std::string& log_name) {
        return std::make_unique<e2e::Program>(std::vector<std::string>{LUMENHAVEN_E2E_PROGRAM},
                                              world->home.root() / log_name);
    }

    // The page's answer to a command, through its own bridge.
    static std::string invoke(e2e::PageDriver& page, const std::string& command) {
        return page.js("window.__LUMENHAVEN_IPC__.invoke(" + nlohmann::json(command).dump() +
                       ").then(v => 'resolved ' + JSON.stringify(v), e => 'rejected ' + JSON.stringify(e))");
    }
};

// A step that must hold; on failure the run names the step and keeps its screenshot and console.
#define STEP(page, name, condition) ASSERT_TRUE(condition) << (page).failed(name)

// Every "Friends are playing" card mounted in `section` draws its art box inside the card and each shown
// friend's avatar on that art, where the art clips what lies outside it.
void expect_cards_drawn(e2e::PageDriver& page, const std::string& section) {
    const auto cards = e2e::boxes(page, section + " article.friend-card");
    ASSERT_FALSE(cards.empty()) << section;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const std::string card = section + " article.friend-card:nth-of-type(" + std::to_string(i + 1) + ")";
        SCOPED_TRACE(card);
        const auto art = e2e::box(page, card + " .friend-card-art");
        ASSERT_TRUE(art.has_value());
        EXPECT_FALSE(art->empty()) << "art " << *art;
        EXPECT_TRUE(cards[i].contains(*art)) << "art " << *art << " outside the card " << cards[i];
        const auto avatars = e2e::boxes(page, card + " .card-avatar");
        EXPECT_FALSE(avatars.empty());
        for (const auto& avatar : avatars) {
            EXPECT_FALSE(avatar.empty()) << "avatar " << avatar;
            EXPECT_TRUE(art->contains(avatar)) << "avatar " << avatar << " outside the art " << *art;
        }
    }
}

// The bookshelf once its bookcase has slid in and its focused book is pulled, with the book's name tag.
constexpr const char* kBookshelfSettled =
    "document.querySelector('.book.pulled .book-cover-face') !== null && "
    "document.querySelector('.book-name-tag') !== null && "
    "document.querySelector('.bookshelf-track').getAnimations({subtree: true}).length === 0";

// The pulled book, every face of it, and its name tag lie on the screen and below the theme's header.
void expect_pulled_book_in_sight(e2e::PageDriver& page) {
    const auto screen = e2e::viewport(page);
    const auto header = e2e::box(page, ".bookshelf-theme .theme-header");
    const auto book = e2e::united_box(page, ".book.pulled .book-turn > *");
    const auto tag = e2e::box(page, ".book-name-tag");
    ASSERT_TRUE(screen && header && book && tag);
    const e2e::Box room{screen->left, header->bottom, screen->right, screen->bottom};
    EXPECT_TRUE(room.contains(*book)) << "pulled book " << *book << " outside " << room;
    EXPECT_TRUE(room.contains(*tag)) << "name tag " << *tag << " outside " << room;
}

// The bookshelf's pulled book in sight on the first bookcase, then on "All games", whose first book is the
// most played game of the library.
void expect_bookshelf_in_sight(e2e::PageDriver& page) {
    STEP(page, "bookshelf-settled", page.wait_until(kBookshelfSettled, kStep));
    expect_pulled_book_in_sight(page);
    const std::string plate = "document.querySelector('.brass-plate').innerText";
    for (int i = 0; i < 6 && page.js(plate).find("ALL GAMES") == std::string::npos; ++i) {
        const std::string before = page.js(plate);
        STEP(page, "bookcase-next",
             page.press("e") && page.wait_until(plate + " !== " + nlohmann::json(before).dump(), kStep));
    }
    STEP(page, "bookcase-all",
         page.wait_until(plate + ".includes('ALL GAMES') && " + kBookshelfSettled, kStep));
    EXPECT_TRUE(page.screenshot("lounge-Bookshelf-all-games"));
    expect_pulled_book_in_sight(page);
}

TEST_F(MainRoad, FirstRunFromAnEmptyHome) {
    World& w = *world;
    const auto& s = w.scenario;
    auto program = start("road.log");
    ASSERT_TRUE(program->started());
    e2e::CdpClient cdp;
    ASSERT_TRUE(e2e::attach_page(cdp, *program, w.port)) << program->log();
    e2e::PageDriver page(cdp, LUMENHAVEN_E2E_ARTIFACTS, "road");
    ASSERT_TRUE(page.install());

    // The key form: a refused key shows its text under the form and is not kept; a good one is checked
    // with Steam and moves on to the sign-in.
    const auto key_field = role("textbox", "Paste your Steam Web API key");
    STEP(page, "key-form", page.wait_for(key_field, kStartLimit));
    page.screenshot("welcome");
    STEP(page, "refused-key",
         page.type(key_field, "REFUSEDKEY", kStep) && page.click(role("button", "Validate & save"), kStep));
    STEP(page, "refused-key-text",
         page.wait_for(role("alert", "Steam rejected that key. Double-check you copied the entire string."),
                       kStep));
    EXPECT_EQ(invoke(page, "api_key_status"), R"(resolved {"present":false})");
    EXPECT_EQ(page.property(key_field, "value"), "REFUSEDKEY") << "the typed key stays for correcting";
    w.steam.players(test_support::road_players(s));
    STEP(page, "good-key",
         page.type(key_field, "E2EKEY", kStep) && page.click(role("button", "Validate & save"), kStep));
    STEP(page, "sign-in-gate", page.wait_for(role("button", "Sign in with Steam"), kStep));
    const auto checks = w.steam.requests(FakeSteam::kPlayerSummaries);
    ASSERT_GE(checks.size(), 2U);
    EXPECT_EQ(checks[0].param("key"), "REFUSEDKEY");
    EXPECT_EQ(checks[1].param("key"), "E2EKEY");

    // Steam sign-in: the page opens the provider in the browser (the opener stand-in), and the driver
    // plays the browser through the provider back to the program's callback.
    STEP(page, "sign-in", page.click(role("button", "Sign in with Steam"), kStep));
    std::string login;
    STEP(page, "browser-opened",
         e2e::eventually(
             [&] {
                 for (const auto& call : e2e::stand_in_calls(w.home, "xdg-open")) {
                     if (call.starts_with(w.openid.login_endpoint() + "?")) {
                         login = call;
                     }
                 }
                 return !login.empty();
             },
             kStep));
    EXPECT_NE(e2e::browse_url(login).find("signed in"), std::string::npos);

    // The sharing question, asked once, then the frame.
    STEP(page, "sharing-question", page.click(role("button", "Share install sizes"), kStep));
    STEP(page, "frame", page.wait_for(role("tab", "Library"), kStep));

    // The owned-games route fails: the Library says so with its code, and recovers by "Try again" once
    // Steam answers.
    STEP(page, "library-failed", page.wait_text("Could not load your Steam library.", kLibraryLimit));
    const std::string failed_state =
        page.js("document.querySelector('.library-state')?.innerText ?? 'no failed state'");
    page.screenshot("library-failed");
    libraries(/*user_fails=*/false);
    STEP(page, "try-again", page.click(role("button", "Try again"), kStep));
    const std::string all = std::to_string(s.games.size()) + " of " + std::to_string(s.games.size());
    STEP(page, "library-loaded",
         page.wait_until(
             "document.querySelector('.library-count')?.textContent === " + nlohmann::json(all).dump(),
             kLibraryLimit));
    EXPECT_NE(failed_state.find("Could not load your Steam library."), std::string::npos) << failed_state;
    EXPECT_NE(failed_state.find("\n"), std::string::npos)
        << "the code is shown under the text: " << failed_state;
    page.screenshot("library-list");

    // Search narrows the list to the names that hold the text, case aside.
    const auto portals = std::count_if(s.games.begin(), s.games.end(),
                                       [](const auto& game) { return holds_portal(game.name); });
    ASSERT_GT(portals, 0);
    ASSERT_LT(portals, static_cast<long>(s.games.size()));
    const std::string narrowed = std::to_string(portals) + " of " + std::to_string(s.games.size());
    STEP(page, "search",
         page.type(role("searchbox", "Search library"), "PORTAL", kStep) &&
             page.wait_until("document.querySelector('.library-count')?.textContent === " +
                                 nlohmann::json(narrowed).dump(),
                             kStep));

    // Covers, then the most played first: the first tile is the most played of the matches.
    STEP(page, "covers",
         page.click(inside(role("button", "Covers"), role("group", "View")), kStep) &&
             page.wait_until("document.querySelector('.cover-tile:not([hidden])') !== null", kStep));
    STEP(page, "sort-menu", page.click(role("button", "Sort by Name"), kStep));
    STEP(page, "sort-playtime",
         page.click(role("menuitemradio", "Playtime"), kStep) &&
             page.wait_for(role("button", "Sort by Playtime"), kStep));
    const test_support::RoadGame* most_played = nullptr;
    for (const auto& game : s.games) {
        if (holds_portal(game.name) &&
            (most_played == nullptr || game.playtime_minutes > most_played->playtime_minutes)) {
            most_played = &game;
        }
    }
    ASSERT_NE(most_played, nullptr);
    STEP(page, "sorted",
         page.wait_until(
             "document.querySelector('.cover-tile:not([hidden])')?.getAttribute('aria-label') === " +
                 nlohmann::json(most_played->name).dump(),
             kStep));
    page.screenshot("library-covers");

    // Details by keyboard. The most played match is not in the Steam folder, so its dialog offers Steam's
    // install dialog and no Play.
    ASSERT_EQ(std::ranges::count(w.folder.installed, most_played->app_id), 0)
        << most_played->name << " must be one the Steam folder lacks";
    STEP(page, "details-not-installed",
         page.focus(role("button", most_played->name), kStep) && page.press("Enter") &&
             page.wait_for(role("dialog", most_played->name), kStep) &&
             page.wait_for(inside(role("button", "Install"), role("dialog", most_played->name)), kStep));
    EXPECT_FALSE(page.exists(inside(role("button", "Play"), role("dialog", most_played->name))));
    STEP(page, "details-not-installed-closed",
         page.press("Escape") && page.wait_gone(role("dialog", most_played->name), kStep));

    // The most played match that is fully installed: Play asks Steam to run it through the system opener.
    const auto fully_installed = [&](std::uint32_t app_id) {
        return std::ranges::count(w.folder.installed, app_id) > 0 &&
               std::ranges::count(w.folder.pending_updates, app_id) == 0 &&
               app_id != w.folder.partly_installed;
    };
    const test_support::RoadGame* installed = nullptr;
    for (const auto& game : s.games) {
        if (holds_portal(game.name) && fully_installed(game.app_id) &&
            (installed == nullptr || game.playtime_minutes > installed->playtime_minutes)) {
            installed = &game;
        }
    }
    ASSERT_NE(installed, nullptr);
    // Only the tiles near the view are in the document: its name narrows the list to a few.
    STEP(page, "search-installed",
         page.type(role("searchbox", "Search library"), installed->name, kStep) &&
             page.wait_for(role("button", installed->name), kStep));
    STEP(page, "details",
         page.focus(role("button", installed->name), kStep) && page.press("Enter") &&
             page.wait_for(role("dialog", installed->name), kStep));
    page.screenshot("details");
    STEP(page, "play", page.click(inside(role("button", "Play"), role("dialog", installed->name)), kStep));
    const std::string run_link = "steam://rungameid/" + std::to_string(installed->app_id);
    STEP(page, "play-opened",
         e2e::eventually(
             [&] {
                 const auto calls = e2e::stand_in_calls(w.home, "xdg-open");
                 return std::find(calls.begin(), calls.end(), run_link) != calls.end();
             },
             kStep));
    STEP(page, "details-closed",
         page.press("Escape") && page.wait_gone(role("dialog", installed->name), kStep));
    STEP(page, "search-cleared",
         page.type(role("searchbox", "Search library"), "", kStep) &&
             page.wait_until(
                 "document.querySelector('.library-count')?.textContent === " + nlohmann::json(all).dump(),
                 kStep));

    // The group: fourteen friends from the picker, the fifteenth by the form, then a sixteenth refused
    // with the group's limit, the group unchanged and the typed text kept.
    STEP(page, "group-tab", page.click(role("tab", "Group"), kStep));
    for (std::size_t i = 0; i + 1 < s.friends.size(); ++i) {
        const std::string heading = "Your group (" + std::to_string(i + 2) + " / 16)";
        STEP(page, "picker-add-" + s.friends[i].name,
             page.click(role("button", "Add " + s.friends[i].name), kStep) &&
                 page.wait_for(role("heading", heading), kStep));
    }
    const auto add_field = role("textbox", "Or add by SteamID / vanity URL");
    const auto add_button = role("button", "Add");
    STEP(page, "form-add",
         page.type(add_field, s.friends.back().steam_id, kStep) && page.click(add_button, kStep) &&
             page.wait_for(role("heading", "Your group (16 / 16)"), kStep));
    STEP(page, "form-add-full",
         page.type(add_field, s.stranger_id, kStep) && page.click(add_button, kStep) &&
             page.wait_for(role("alert", "Your group is already at 16 members."), kStep));
    EXPECT_TRUE(page.exists(role("heading", "Your group (16 / 16)")));
    EXPECT_EQ(page.property(add_field, "value"), s.stranger_id);
    STEP(page, "shared-games", page.wait_for(role("table", ""), kLibraryLimit));
    page.screenshot("group");

    // The product account by device code, approved by the test as the user would on the service's page.
    STEP(page, "settings",
         page.click(role("button", s.user_name, /*exact=*/false), kStep) &&
             page.click(role("menuitem", "Settings"), kStep));
    STEP(page, "account-section",
         page.click(inside(role("tab", "Account"), role("tablist", "Settings sections")), kStep));
    STEP(page, "account-sign-in", page.click(role("button", "Sign in"), kStep));
    std::string device_code;
    STEP(page, "device-code",
         e2e::eventually(
             [&] {
                 for (const auto& poll : w.product.requests("POST", "/lumenhaven/device/token")) {
                     const auto body = nlohmann::json::parse(poll.body, nullptr, false);
                     if (body.is_object() && body.contains("deviceCode")) {
                         device_code = body["deviceCode"].get<std::string>();
                     }
                 }
                 return !device_code.empty();
             },
             kStep));
    page.screenshot("device-code");
    w.product.approve(device_code);
    STEP(page, "account-signed-in", page.wait_for(role("button", "Sign out of this device"), kStep));

    // The accent, written and shown at once.
    STEP(page, "appearance",
         page.click(inside(role("tab", "Appearance"), role("tablist", "Settings sections")), kStep) &&
             page.click(role("button", "Violet"), kStep));
    STEP(page, "accent",
         page.wait_until("document.documentElement.getAttribute('data-theme') === 'violet'", kStep));
    STEP(page, "settings-closed",
         page.click(role("button", "Close settings"), kStep) && page.wait_for(role("tab", "Library"), kStep));

    // Game night, open now that the product account is signed in: a poll started with a first suggestion
    // from the library and that game ticked. The service gets both as the page sent them, with the user
    // added as "me"; every group member is invited, in the member list's order (by name).
    const test_support::RoadGame& suggestion = s.games.front();
    const auto poll_dialog = role("dialog", "Game night");
    const auto tick = inside(role("checkbox", "I'd play " + suggestion.name), poll_dialog);
    STEP(page, "game-night",
         page.click(role("tab", "Group"), kStep) &&
             page.click(role("button", "Start a poll", false), kStep) &&
             page.wait_for(role("dialog", "Start a poll"), kStep));
    // A search result's name runs its parts together: the game's name, then where it comes from.
    STEP(page, "poll-suggestion",
         page.type(role("searchbox", "Search for a game to suggest"), suggestion.name, kStep) &&
             page.click(inside(role("button", suggestion.name + "In your library", false),
                               role("list", "Search results")),
                        kStep) &&
             page.wait_for(role("button", "Remove " + suggestion.name), kStep));
    page.screenshot("poll-start");
    STEP(page, "poll-started",
         page.click(inside(role("button", "Start poll"), role("dialog", "Start a poll")), kStep) &&
             page.wait_for(tick, kStep));
    STEP(page, "poll-ticked",
         page.click(tick, kStep) &&
             page.wait_until("window.__e2e.find(" + tick.json().dump() + ")?.checked === true", kStep));
    page.screenshot("poll");
    const auto polls = w.product.polls();
    ASSERT_EQ(polls.size(), 1U);
    const std::string poll_id = nlohmann::json::parse(polls[0]).value("pollId", "");
    const nlohmann::json me = {{"name", s.user_name},
                               {"avatarUrl", "https://avatars.steamstatic.com/" + s.user_id + "_full.jpg"}};
    std::vector<test_support::RoadFriend> members = s.friends;
    std::ranges::sort(members, {}, &test_support::RoadFriend::name);
    nlohmann::json invitees = nlohmann::json::array();
    for (const auto& member : members) {
        invitees.push_back(member.steam_id);
    }
    const auto creates = w.product.requests("POST", "/lumenhaven/polls");
    ASSERT_EQ(creates.size(), 1U);
    EXPECT_EQ(nlohmann::json::parse(creates[0].body, nullptr, false),
              (nlohmann::json{{"title", "Game night"},
                              {"invitees", invitees},
                              {"options", {{{"appId", suggestion.app_id}, {"name", suggestion.name}}}},
                              {"me", me}}));
    const auto ballots = w.product.requests("PUT", "/lumenhaven/polls/" + poll_id + "/ballot");
    ASSERT_EQ(ballots.size(), 1U);
    EXPECT_EQ(nlohmann::json::parse(ballots[0].body, nullptr, false),
              (nlohmann::json{{"appIds", {suggestion.app_id}}, {"me", me}}));
    STEP(page, "poll-closed",
         page.click(inside(role("button", "Close"), poll_dialog), kStep) &&
             page.wait_gone(poll_dialog, kStep));

    // The Lounge by keyboard: F11 makes it fullscreen, arrows move the grid's focus, Enter and Escape open
    // and close a game's details, M opens the menu and "Exit Lounge" leaves.
    STEP(page, "library-tab", page.click(role("tab", "Library"), kStep));
    STEP(page, "lounge",
         page.press("F11") && page.wait_until("document.querySelector('.lounge-layer') !== null", kStep));
    STEP(page, "fullscreen",
         page.wait_until("window.__LUMENHAVEN_IPC__.invoke('plugin:window|is_fullscreen')", kStep));
    const std::string grid_focus = "document.querySelector('.grid-focused-name')?.innerText ?? ''";
    const std::string before = page.js(grid_focus);
    STEP(page, "lounge-arrow",
         page.press("ArrowRight") &&
             page.wait_until(grid_focus + " !== " + nlohmann::json(before).dump(), kStep));
    const std::string focused = page.js(grid_focus);
    ASSERT_FALSE(focused.empty());
    page.screenshot("lounge");
    STEP(page, "lounge-details", page.press("Enter") && page.wait_for(role("region", focused), kStep));
    STEP(page, "lounge-details-closed",
         page.press("Escape") && page.wait_gone(role("region", focused), kStep));
    STEP(page, "lounge-menu", page.press("m") && page.wait_for(role("menu", "Menu"), kStep));
    STEP(page, "lounge-exit",
         page.click(role("menuitem", "Exit Lounge"), kStep) &&
             page.wait_until("document.querySelector('.lounge-layer') === null", kStep));
    STEP(
        page, "windowed",
        page.wait_until(
            "window.__LUMENHAVEN_IPC__.invoke('plugin:window|is_fullscreen').then(v => v === false)", kStep));

    EXPECT_EQ(page.page_errors(), std::vector<std::string>());
    program->signal(SIGTERM);
    EXPECT_EQ(program->wait(kStartLimit), std::optional<int>(0)) << program->log();
    w.road_finished = !HasFailure();
}

TEST_F(MainRoad, SecondRunKeepsEverythingAndToursEveryScreen) {
    World& w = *world;
    ASSERT_TRUE(w.road_finished) << "the tour starts on the home that the first run left";
    auto program = start("tour.log");
    ASSERT_TRUE(program->started());
    e2e::CdpClient cdp;
    ASSERT_TRUE(e2e::attach_page(cdp, *program, w.port)) << program->log();
    e2e::PageDriver page(cdp, LUMENHAVEN_E2E_ARTIFACTS, "tour");
    ASSERT_TRUE(page.install());

    // No gate: the frame at once, in the accent and the view the first run chose.
    STEP(page, "frame", page.wait_for(role("tab", "Library"), kStartLimit));
    EXPECT_FALSE(page.exists(role("heading", "Welcome to Lumenhaven")));
    EXPECT_EQ(page.js("String(document.documentElement.getAttribute('data-theme'))"), "violet");
    const std::string all =
        std::to_string(w.scenario.games.size()) + " of " + std::to_string(w.scenario.games.size());
    STEP(page, "library",
         page.wait_until(
             "document.querySelector('.library-count')?.textContent === " + nlohmann::json(all).dump(),
             kLibraryLimit));
    EXPECT_EQ(page.property(inside(role("button", "Covers"), role("group", "View")), "aria-pressed"), "true");
    STEP(page, "covers",
         page.wait_until("document.querySelector('.cover-tile:not([hidden])') !== null", kStep));
    STEP(page, "friends-strip",
         page.wait_until("document.querySelector('.friends-section.compact article.friend-card') !== null",
                         kStep));
    EXPECT_TRUE(page.screenshot("library"));
    expect_cards_drawn(page, ".friends-section.compact");

    // A game started by Steam (a stand-in with its launch wrapper's command line) shows as the frame's
    // "Playing" chip under its library name, and goes when it ends.
    {
        const auto& played = w.scenario.games.front();
        test_support::SteamLaunchStandIn game(played.app_id);
        ASSERT_TRUE(game.started());
        const auto chip = role("button", "Playing " + played.name + ". Show details");
        STEP(page, "playing", page.wait_for(chip, kStep));
        EXPECT_TRUE(game.end().has_value());
        // Gone after the watch's grace; the Lounge below would otherwise open under its now-playing screen.
        STEP(page, "played", page.wait_gone(chip, kStep));
    }

    STEP(page, "stats", page.click(role("tab", "Stats"), kStep) && page.wait_text("Installed games", kStep));
    EXPECT_TRUE(page.screenshot("stats"));
    STEP(page, "group",
         page.click(role("tab", "Group"), kStep) &&
             page.wait_for(role("heading", "Your group (16 / 16)"), kStep));
    STEP(page, "friends-section",
         page.wait_until("document.querySelector('.friends-section.full article.friend-card') !== null",
                         kStep));
    EXPECT_TRUE(page.screenshot("group"));
    expect_cards_drawn(page, ".friends-section.full");

    // The Updates overlay lists the three games the Steam folder marks.
    STEP(page, "updates",
         page.click(role("button", "Updates, 3 pending"), kStep) &&
             page.wait_text("3 pending updates", kStep));
    for (const auto id : w.folder.pending_updates) {
        EXPECT_TRUE(page.wait_text(w.scenario.games.at(id / 10 - 1).name, kStep)) << id;
    }
    EXPECT_TRUE(page.screenshot("updates"));
    STEP(page, "updates-closed",
         page.click(role("button", "Close updates"), kStep) && page.wait_for(role("tab", "Library"), kStep));

    // Every Settings section; the account grants no lighting, so its section is not listed.
    STEP(page, "settings",
         page.click(role("button", w.scenario.user_name, false), kStep) &&
             page.click(role("menuitem", "Settings"), kStep) &&
             page.wait_for(role("tablist", "Settings sections"), kStep));
    const std::string sections = page.js(
        "JSON.stringify([...document.querySelectorAll('[role=tablist][aria-label=\"Settings sections\"] "
        "[role=tab]')].map(t => t.textContent.trim()))");
    EXPECT_EQ(sections, R"(["Account","Appearance","Notifications","Connection","Remote","Privacy"])");
    for (const char* section :
         {"Account", "Appearance", "Notifications", "Connection", "Remote", "Privacy"}) {
        STEP(page, std::string("section-") + section,
             page.click(inside(role("tab", section), role("tablist", "Settings sections")), kStep) &&
                 page.wait_until(
                     "document.querySelector('[role=tab][aria-selected=true]')?.textContent.trim() === " +
                         nlohmann::json(section).dump(),
                     kStep));
        EXPECT_TRUE(page.screenshot(std::string("settings-") + section));
    }
    STEP(page, "settings-closed",
         page.click(role("button", "Close settings"), kStep) && page.wait_for(role("tab", "Library"), kStep));

    // Each Lounge theme, chosen from the Lounge's menu: choosing the theme's item moves to the next.
    STEP(page, "lounge",
         page.press("F11") && page.wait_until("document.querySelector('.lounge-layer') !== null", kStep));
    const char* themes[] = {"Grid", "Media bar", "Game shelf", "Bookshelf"};
    const char* theme_classes[] = {"grid-theme", "mediabar-theme", "shelf-theme", "bookshelf-theme"};
    for (std::size_t i = 0; i < std::size(themes); ++i) {
        const std::string theme = themes[i];
        STEP(page, "theme-" + theme,
             page.press("m") && page.wait_for(role("menuitem", "Theme: " + theme), kStep));
        STEP(page, "theme-menu-closed-" + theme,
             page.press("Escape") && page.wait_gone(role("menu", "Menu"), kStep));
        // The screen is the theme's, and has drawn it, before its picture is taken.
        STEP(page, "theme-drawn-" + theme,
             page.wait_until("document.querySelector('.lounge-screen." + std::string(theme_classes[i]) +
                                 "') !== null && new Promise(r => requestAnimationFrame(() => "
                                 "requestAnimationFrame(() => r(true))))",
                             kStep));
        EXPECT_TRUE(page.screenshot("lounge-" + theme));
        if (theme == "Bookshelf") {
            expect_bookshelf_in_sight(page);
        }
        STEP(page, "theme-next-" + theme,
             page.press("m") && page.click(role("menuitem", "Theme: " + theme), kStep) &&
                 page.wait_for(role("menuitem", "Theme: " + std::string(themes[(i + 1) % 4])), kStep));
        STEP(page, "theme-menu-left-" + theme,
             page.press("Escape") && page.wait_gone(role("menu", "Menu"), kStep));
    }

    EXPECT_EQ(page.page_errors(), std::vector<std::string>());
    program->signal(SIGTERM);
    EXPECT_EQ(program->wait(kStartLimit), std::optional<int>(0)) << program->log();
}

}  // namespace
