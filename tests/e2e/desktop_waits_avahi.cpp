// The announcement's rows: avahi-daemon hung, or restarted and then hung, on the run's system bus. The
// page switches the remote server on and asks its status, both answered at once while the daemon is
// silent, and the quit waits for no call to it.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "desktop_waits.h"
#include "support/avahi_stand_in.h"

namespace e2e {

namespace {

using namespace std::chrono_literals;
using test_support::AvahiStandIn;

// The daemon's limit is libdbus's 25 s; a page call that waits for nothing takes milliseconds.
constexpr auto kAtOnce = 1500ms;
constexpr const char* kDaemon = "avahi";

// A key store for the server's identity: the key store's tool, first on PATH (the home's stand-ins),
// keeping each secret in a file of the run's home. Called as `secret-tool VERB [--label=L] service S
// account A`; `store` reads the secret from stdin.
void file_key_store(DesktopWaits& t) {
    const auto folder = t.home().root() / "secrets";
    std::filesystem::create_directories(folder);
    const auto tool = t.home().root() / "stand-ins" / "secret-tool";
    test_support::write_file(tool,
                             "#!/bin/sh\n"
                             "verb=$1; shift\n"
                             "case \"$1\" in --label=*) shift ;; esac\n"
                             "item='" +
                                 folder.string() +
                                 "'/\"$2.$4\"\n"
                                 "case \"$verb\" in\n"
                                 "  lookup) [ -f \"$item\" ] || exit 1; cat \"$item\" ;;\n"
                                 "  store) cat >\"$item\" ;;\n"
                                 "  clear) rm -f \"$item\" ;;\n"
                                 "esac\n");
    ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
}

// Runs a page call, which must resolve within kAtOnce; its JSON.
::testing::AssertionResult answered_at_once(DesktopWaits& t, const std::string& command,
                                            const nlohmann::json& args, nlohmann::json& value) {
    const auto asked = std::chrono::steady_clock::now();
    const std::string outcome = t.invoke(command, args);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    std::printf("%s answered after %lld ms\n", command.c_str(), static_cast<long long>(took.count()));
    if (!outcome.starts_with("resolved ")) {
        return ::testing::AssertionFailure() << command << ": " << outcome;
    }
    if (took > kAtOnce) {
        return ::testing::AssertionFailure() << command << " answered after " << took.count() << " ms";
    }
    value = nlohmann::json::parse(outcome.substr(9), nullptr, false);
    return ::testing::AssertionSuccess();
}

// The server runs, with nothing to say yet: the daemon has not answered.
::testing::AssertionResult runs_unannounced_meanwhile(DesktopWaits& t) {
    nlohmann::json status;
    if (auto asked = answered_at_once(t, "remote_status", {}, status); !asked) {
        return asked;
    }
    if (status["running"] != true || status["error"] != nullptr) {
        return ::testing::AssertionFailure() << "remote_status: " << status.dump();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult switch_on(DesktopWaits& t) {
    nlohmann::json reply;
    if (auto switched = answered_at_once(t, "remote_set_enabled", {{"enabled", true}}, reply); !switched) {
        return switched;
    }
    return reply == nullptr ? ::testing::AssertionSuccess()
                            : ::testing::AssertionFailure() << "remote_set_enabled: " << reply.dump();
}

DesktopWaitRow hung() {
    return {
        .name = "AvahiHung",
        .prepare =
            [](DesktopWaits& t) {
                file_key_store(t);
                t.keep(kDaemon,
                       std::make_unique<AvahiStandIn>(t.system_bus().address(), AvahiStandIn::Mode::silent));
            },
        .provoke = [](DesktopWaits& t) -> ::testing::AssertionResult {
            if (auto on = switch_on(t); !on) {
                return on;
            }
            // The client's creation is in its first call to the daemon now.
            if (!t.kept<AvahiStandIn>(kDaemon).wait_for_calls(1)) {
                return ::testing::AssertionFailure() << "the program never called the daemon";
            }
            return runs_unannounced_meanwhile(t);
        },
    };
}

DesktopWaitRow restarted_then_hung() {
    return {
        .name = "AvahiRestartedThenHung",
        .prepare =
            [](DesktopWaits& t) {
                file_key_store(t);
                t.keep(kDaemon, std::make_unique<AvahiStandIn>(t.system_bus().address(),
                                                               AvahiStandIn::Mode::answering));
            },
        .provoke = [](DesktopWaits& t) -> ::testing::AssertionResult {
            if (auto on = switch_on(t); !on) {
                return on;
            }
            // The client runs once it has the daemon's state (the run's network has no interface to
            // announce on but loopback, so no service is placed).
            if (!t.kept<AvahiStandIn>(kDaemon).wait_for_call("GetState")) {
                return ::testing::AssertionFailure() << "the client never asked the daemon's state";
            }
            // The daemon leaves and its successor hangs: the client's reconnection waits in its call inside
            // avahi's poll, with the poll's lock held.
            t.drop(kDaemon);
            auto& successor = t.keep(kDaemon, std::make_unique<AvahiStandIn>(t.system_bus().address(),
                                                                             AvahiStandIn::Mode::silent));
            if (!successor.wait_for_calls(1)) {
                return ::testing::AssertionFailure() << "the program never called the restarted daemon";
            }
            return runs_unannounced_meanwhile(t);
        },
    };
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Avahi, DesktopWaits, ::testing::Values(hung(), restarted_then_hung()), row_name);

}  // namespace e2e
