#pragma once
// Self-update for the page ("plugin:updater|COMMAND"). The work is the core's updater; this plugin orders
// its steps, runs them on the async runtime and answers the page:
//   check                 -> {"currentVersion", "version", "date", "body", "rawJson"}, or null when the
//                            server offers nothing newer;
//   download {version?}   -> downloads the offered update (which must be `version` when given) and checks
//                            its signature; null;
//   install               -> writes the verified download over the program; null;
//   download_and_install {version?} -> both; null.
// While downloading, pages that listen for kDownloadEvent receive {"event": "Started", "data":
// {"contentLength": N or null}}, then {"event": "Progress", "data": {"chunkLength": N}} per piece, then
// {"event": "Finished"}. Failures reject with a text for the user. The restart into the new program is the
// process plugin's.

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "framework/plugin.h"
#include "updater/settings.h"

namespace runtime {
class Runtime;
class HttpClient;
class TaskGroup;
}  // namespace runtime

namespace framework::plugins {

inline constexpr std::string_view kDownloadEvent = "updater://progress";

class Updater final : public Plugin {
  public:
    struct Options {
        updater::Settings settings;
        std::string current_version;
        std::string platform_key;
        // The file (or bundle) that an install replaces; empty when it could not be found.
        std::filesystem::path target;
    };

    // The options for this program: endpoint and key from the context's "updater" entry, this build's
    // platform key and the running executable. Only a test build (LUMENHAVEN_TEST_BRIDGE) lets
    // LUMENHAVEN_UPDATER_URL (loopback only) and LUMENHAVEN_UPDATER_PUBKEY replace endpoint and key.
    [[nodiscard]] static std::expected<Options, std::string> options_for_this_program(
        const nlohmann::ordered_json& context_entry, std::string current_version);

    // The steps run as tasks of `tasks`, whose owner stops and joins them (the program's exit, within its
    // bound); a step that the group refuses is rejected with "internal_error". `runtime`, `http` and `tasks`
    // must outlive the plugin and every step still running when it goes.
    Updater(runtime::Runtime& runtime, runtime::HttpClient& http, runtime::TaskGroup& tasks, Options options);
    ~Updater() override;

    [[nodiscard]] std::string_view name() const override { return "updater"; }
    bool on_start(App& app) override;
    bool handle(std::string_view command, const nlohmann::json& args, Window& window,
                const runtime::CommandResponder& responder) override;
    void on_exit(App& app) override;

    struct Shared;

  private:
    void check(const runtime::CommandResponder& responder);
    void download(const nlohmann::json& args, const runtime::CommandResponder& responder, bool then_install);
    void install(const runtime::CommandResponder& responder);
    static void install_now(const std::shared_ptr<Shared>& shared,
                            const runtime::CommandResponder& responder);

    std::shared_ptr<Shared> shared_;
};

}  // namespace framework::plugins
