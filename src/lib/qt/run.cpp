#include "lib/qt/run.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include <curl/curl.h>
#include <openssl/provider.h>
#include <openssl/ssl.h>
#include <pthread.h>

#include "context/identity.h"
#include "context/page_files.h"
#include "framework/app.h"
#include "framework/schemes.h"
#include "lib/generate_context.h"
#include "lib/qt/framework_context.h"
#include "lib/qt/process_start.h"
#include "lib/qt/shell.h"
#include "platform/paths.h"

namespace lib {

namespace {

// Ends the process at once with status 1: nothing is unwound and no exit handling runs. A start that cannot
// go on is the machine's fault, not the program's, so it is no abort (no core dump).
[[noreturn]] void fatal(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(nullptr);
    std::_Exit(1);
}

// One TLS provider serves the whole process, installed before any thread or connection exists. A provider
// that is already loaded stays.
void install_tls_provider() {
    if (OPENSSL_init_ssl(OPENSSL_INIT_LOAD_CONFIG, nullptr) != 1) {
        fatal("unable to initialise the TLS library");
    }
    if (OSSL_PROVIDER_available(nullptr, "default") != 1 &&
        OSSL_PROVIDER_load(nullptr, "default") == nullptr) {
        fatal("unable to load the default TLS provider");
    }
    // libcurl's global state must exist before any thread starts.
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        fatal("unable to initialise the HTTP library");
    }
}

struct ContextJob {
    std::optional<context::AppContext> result;
};

void* build_context(void* job) {
    static_cast<ContextJob*>(job)->result = generate_context(context::embedded_page_files());
    return nullptr;
}

// The context is built on a thread of its own with an 8 MiB stack; the caller waits for it.
context::AppContext context_on_large_stack() {
    constexpr std::size_t kStack = std::size_t{8} * 1024 * 1024;
    pthread_attr_t attributes;
    pthread_t thread{};
    ContextJob job;
    if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, kStack) != 0 ||
        pthread_create(&thread, &attributes, build_context, &job) != 0) {
        fatal("unable to create thread with 8MiB stack");
    }
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
    return std::move(*job.result);
}

std::vector<std::string> arguments(int argc, char** argv) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        out.emplace_back(argv[i]);
    }
    return out;
}

}  // namespace

int run(int argc, char** argv, platform::QuitSignals& quit_signals) {
    install_tls_provider();
    const std::vector<std::string> args = arguments(argc, argv);
    const std::string identifier(context::kIdentifier);
    bool restart = false;
    int code = 0;
    {
        // Chromium reads the list of schemes once, when the application object is made.
        framework::register_schemes();
        QApplication qapp(argc, argv);
        auto builder = framework::Builder::create();
        if (!builder) {
            fatal(builder.error());
        }
        builder->quit_signals(quit_signals);
        // The context comes first here: the updater plugin takes its endpoint and key from it.
        const context::AppContext app_context = context_on_large_stack();
        qt::Shell shell(qt::program_options(identifier, args));
        if (auto configured = shell.configure(*builder, app_context.plugins["updater"]); !configured) {
            fatal("error while running lumenhaven: " + configured.error());
        }
        // Without a data folder the asset scope covers nothing; setup then fails on the same folder.
        const auto app_data = platform::app_data_dir(identifier);
        std::unique_ptr<framework::App> app = builder->build(qt::framework_context(
            app_context, app_data.value_or(std::filesystem::path()), shell.endpoints()));
        code = shell.run(*app);
        restart = shell.restart_requested();
        if (!shell.left_running().empty()) {
            if (restart) {
                qt::exec_self(qt::own_executable(), args);
                fatal("unable to restart");
            }
            qt::end_leaving_running(code, shell.left_running());
        }
        // Pages and their profile go before the application object.
        app.reset();
    }
    curl_global_cleanup();
    if (restart) {
        qt::exec_self(qt::own_executable(), args);
        fatal("unable to restart");
    }
    return code;
}

}  // namespace lib
