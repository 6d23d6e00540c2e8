// Runs fakes of the outside services on 127.0.0.1 for end-to-end runs of the program. Each scripted peer
// gets its own server; the program prints one LUMENHAVEN_<NAME>_URL=... line per peer (ready to export),
// then serves until SIGINT or SIGTERM.
//
//   fake-peers [--product] [--openid] [--battlenet] [--steam-debug] [--steam-people PEOPLE.json]
//   [--speed-test BYTES_PER_SECOND] [ROUTES.json]
//
// --product runs the product web service with its own state: device codes are approved after the first
// pending poll, tokens unlock the account, machine reports and installation sizes are kept (a lookup
// answers the median and the count of the sizes reported per app), and game-night polls can be listed,
// created, read and closed. --openid runs Steam's OpenID provider:
// its login page sends the browser straight back to the program with a signed assertion, as if the user
// had signed in, and confirms exactly the assertions it issued. --battlenet runs Battle.net's version
// service, reached as http://<region>.localhost:PORT, naming the build configuration "fake-latest" for
// every product in every region (so every installed game shows an update).
// --steam-debug runs the Steam client's debugging endpoint: its shared context answers every script with a
// one-game download queue.
// --steam-people runs the Steam Web API with
// the players, friend lists, vanity names and libraries of a people file (tests/support/steam_people.h),
// answering each request for the ids or name it asks about.
// --speed-test runs a speed-test download endpoint (GET /__down?bytes=N) paced to BYTES_PER_SECOND (0: as
// fast as the connection goes).
#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>

#include <signal.h>

#include "support/fake_battlenet.h"
#include "support/fake_openid.h"
#include "support/fake_product.h"
#include "support/fake_steam.h"
#include "support/fake_steam_debug.h"
#include "support/scripted_routes.h"
#include "support/steam_people.h"

namespace {

constexpr const char* kUsage =
    "usage: fake-peers [--product] [--openid] [--battlenet] [--steam-debug] [--steam-people PEOPLE.json] "
    "[--speed-test BYTES_PER_SECOND] [ROUTES.json]\n";

// What the debugging endpoint's scripts evaluate to: the queue as the downloads script reports it.
constexpr const char* kSteamQueue =
    R"({"overview":{"appId":440,"phase":"Downloading","paused":false,"networkBytesPerSecond":1048576,)"
    R"("discBytesPerSecond":524288,"percent":42,"etaSeconds":120},"items":[{"appId":440,"active":true,)"
    R"("paused":false,"completed":false,"queueIndex":0,"downloadedBytes":420,"totalBytes":1000,"percent":42,)"
    R"("etaSeconds":120}]})";

struct Options {
    bool product = false;
    bool openid = false;
    bool battlenet = false;
    bool steam_debug = false;
    std::optional<std::string> people_file;
    std::optional<std::uint64_t> speed_test;
    std::optional<std::string> routes_file;
};

std::optional<Options> parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--product") {
            options.product = true;
        } else if (arg == "--openid") {
            options.openid = true;
        } else if (arg == "--battlenet") {
            options.battlenet = true;
        } else if (arg == "--steam-debug") {
            options.steam_debug = true;
        } else if (arg == "--steam-people" && i + 1 < argc && !options.people_file) {
            options.people_file = std::string(argv[++i]);
        } else if (arg == "--speed-test" && i + 1 < argc && !options.speed_test) {
            try {
                options.speed_test = std::stoull(argv[++i]);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        } else if (!arg.starts_with("-") && !options.routes_file) {
            options.routes_file = std::string(arg);
        } else {
            return std::nullopt;
        }
    }
    if (!options.product && !options.openid && !options.battlenet && !options.steam_debug &&
        !options.people_file && !options.speed_test && !options.routes_file) {
        return std::nullopt;
    }
    return options;
}

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << "fake-peers: cannot read " << path << "\n";
        return std::nullopt;
    }
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::optional<std::vector<test_support::ScriptedPeer>> read_routes(const std::string& path) {
    const auto text = read_file(path);
    if (!text) {
        return std::nullopt;
    }
    std::string error;
    auto peers = test_support::parse_scripted_routes(*text, error);
    if (!peers) {
        std::cerr << "fake-peers: " << error << "\n";
    }
    return peers;
}

void announce(runtime::Endpoint endpoint, const std::string& url) {
    std::cout << runtime::override_variable(endpoint) << "=" << url << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parse_options(argc, argv);
    if (!options) {
        std::cerr << kUsage;
        return 2;
    }
    std::vector<test_support::ScriptedPeer> peers;
    if (options->routes_file) {
        auto read = read_routes(*options->routes_file);
        if (!read) {
            return 1;
        }
        peers = std::move(*read);
    }
    for (const auto& peer : peers) {
        const bool builtin = (options->product && peer.endpoint == runtime::Endpoint::product_api) ||
                             (options->openid && peer.endpoint == runtime::Endpoint::steam_openid) ||
                             (options->battlenet && peer.endpoint == runtime::Endpoint::battlenet_version) ||
                             (options->steam_debug && peer.endpoint == runtime::Endpoint::steam_debug) ||
                             (options->people_file && peer.endpoint == runtime::Endpoint::steam_api) ||
                             (options->speed_test && peer.endpoint == runtime::Endpoint::speed_test);
        if (builtin) {
            std::cerr << "fake-peers: " << runtime::endpoint_name(peer.endpoint)
                      << " is both scripted and built in\n";
            return 1;
        }
    }

    // Block the stop signals before any server thread starts, so only sigwait below receives them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    std::vector<std::unique_ptr<test_support::FakeHttpServer>> servers;
    for (const auto& peer : peers) {
        auto server = std::make_unique<test_support::FakeHttpServer>();
        test_support::install_routes(*server, peer);
        announce(peer.endpoint, server->url());
        servers.push_back(std::move(server));
    }
    std::unique_ptr<test_support::FakeProduct> product;
    if (options->product) {
        product = std::make_unique<test_support::FakeProduct>();
        product->auto_approve_after(1);
        announce(runtime::Endpoint::product_api, product->base_url());
    }
    std::unique_ptr<test_support::FakeSteam> steam;
    if (options->people_file) {
        const auto text = read_file(*options->people_file);
        steam = std::make_unique<test_support::FakeSteam>();
        std::string error;
        if (!text || !test_support::load_steam_people(*steam, *text, error)) {
            std::cerr << "fake-peers: " << error << "\n";
            return 1;
        }
        announce(runtime::Endpoint::steam_api, steam->server().url());
    }
    std::unique_ptr<test_support::FakeOpenId> openid;
    if (options->openid) {
        openid = std::make_unique<test_support::FakeOpenId>();
        announce(runtime::Endpoint::steam_openid, openid->base());
    }
    std::unique_ptr<test_support::FakeBattlenet> battlenet;
    if (options->battlenet) {
        battlenet = std::make_unique<test_support::FakeBattlenet>();
        battlenet->latest_for_all("fake-latest");
        announce(runtime::Endpoint::battlenet_version, battlenet->base());
    }
    std::unique_ptr<test_support::FakeSteamDebug> steam_debug;
    if (options->steam_debug) {
        steam_debug = std::make_unique<test_support::FakeSteamDebug>();
        steam_debug->frames(test_support::FakeSteamDebug::reply_with_value(kSteamQueue));
        announce(runtime::Endpoint::steam_debug, steam_debug->base());
    }
    std::unique_ptr<test_support::FakeHttpServer> speed_test;
    if (options->speed_test) {
        speed_test = std::make_unique<test_support::FakeHttpServer>();
        test_support::serve_downloads(*speed_test, *options->speed_test);
        announce(runtime::Endpoint::speed_test, speed_test->url());
    }
    std::cout.flush();

    int received = 0;
    sigwait(&stop_signals, &received);
    return 0;
}
