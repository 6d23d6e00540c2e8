#include "remote/lifecycle.h"

#include "db/db.h"
#include "remote/identity.h"
#include "remote/names.h"
#include "remote/server/accept.h"
#include "remote/server/listener.h"
#include "remote/server/media.h"
#include "remote/server/tls.h"
#include "runtime/async/async.h"
#include "runtime/command/app_handle.h"
#include "runtime/command/managed_state.h"
#include "settings/store.h"

namespace remote {

namespace {

namespace asio = boost::asio;

// Why a start that meets the exit fails: the server's group no longer takes tasks.
constexpr std::string_view kServerStopping = "the program is ending";

// The identity on the blocking pool; a job that throws fails the start with its description. The server
// group's stop ends the key store's wait, and the start with it, as a cancelled wait ends.
asio::awaitable<std::expected<RemoteIdentity, std::string>> identity_job(const RemoteDeps& deps) {
    const keychain::KeyStore& keys = deps.key_store;
    auto job = [&keys](const std::stop_token& stop) {
        return runtime::unless_stopped(load_or_create_tls_identity(keys, stop), stop);
    };
    try {
        co_return co_await deps.runtime.run_blocking(std::move(job));
    } catch (const boost::system::system_error& error) {
        if (error.code() == asio::error::operation_aborted) {
            throw;
        }
        co_return std::unexpected(std::string(error.what()));
    } catch (const std::exception& error) {
        co_return std::unexpected(std::string(error.what()));
    }
}

std::string machine_name(const RemoteDeps& deps) {
    if (const auto db = deps.app.states().get<db::Db>()) {
        if (auto name = settings::get_machine_name(*db); name && *name) {
            return std::move(**name);
        }
    }
    return deps.default_machine_name();
}

// The announcement; a failure is the responder's text and leaves the server running without it. What the
// system's responder decides later (a refusal, the record published after all) goes to last_error, under
// its own mutex: the responder's thread calls in holding its own lock, which the server lock precedes.
std::expected<std::unique_ptr<platform::MdnsResponder>, std::string> announce(Remote& remote,
                                                                              const RemoteIdentity& identity,
                                                                              const std::string& name,
                                                                              std::uint16_t port) {
    const RemoteDeps& deps = remote.deps();
    auto responder = deps.mdns.make_responder();
    if (!responder) {
        return std::unexpected(std::move(responder.error()));
    }
    platform::MdnsService service;
    service.type = std::string(kServiceType);
    service.instance_name = instance_label(name);
    service.host_name = host_label(deps.default_machine_name()) + ".local.";
    service.port = port;
    service.txt = {{"id", identity.host_id}, {"v", "1"}};
    // Remote outlives the responder, which calls this no more once shut down.
    auto outcome = [&remote](std::optional<std::string> problem) {
        remote.set_last_error(problem ? std::optional(std::string(kNoAnnouncement) + *problem)
                                      : std::nullopt);
    };
    if (auto announced = (*responder)->announce(service, std::move(outcome)); !announced) {
        (*responder)->shut_down();
        return std::unexpected(std::move(announced.error()));
    }
    return std::move(*responder);
}

struct Channels {
    runtime::WatchSender<bool> shutdown;
    std::shared_ptr<const RemoteServerDeps> ctx;
};

// Steps 5 to 9: the channels, the media thread, the context and the tasks. Fails when the server's task
// group has stopped (the exit), which refuses the accept loop.
std::expected<Channels, std::string> launch(Remote& remote, const RemoteIdentity& identity,
                                            const std::string& name, std::shared_ptr<asio::ssl::context> tls,
                                            asio::ip::tcp::acceptor listener) {
    const RemoteDeps& deps = remote.deps();
    const auto executor = deps.runtime.executor();
    auto [shutdown, shutdown_seen] = runtime::make_watch<bool>(executor, false);
    auto [now_playing, now_playing_seen] =
        runtime::make_watch<std::optional<NowPlaying>>(executor, std::nullopt);
    auto [lighting, lighting_seen] =
        runtime::make_watch<RemoteLightingState>(executor, RemoteLightingState{});
    auto [media, media_seen] = runtime::make_watch<std::optional<MediaState>>(executor, std::nullopt);
    auto [art, art_seen] = runtime::make_watch<std::optional<MediaArt>>(executor, std::nullopt);
    auto [achievements, achievements_seen] =
        runtime::make_watch<std::vector<Achievement>>(executor, std::vector<Achievement>{});
    // The media commands are a queue in this runtime; no phone sends anywhere near this many at once.
    auto media_commands = std::make_shared<runtime::Channel<MediaCommand>>(executor, 64);

    server::release_media({media_commands, std::move(media), std::move(art), shutdown_seen});

    auto ctx = std::make_shared<const RemoteServerDeps>(RemoteServerDeps{
        identity.host_id, name, std::move(tls),
        std::make_shared<const pairing::DeviceStore>(deps.app.states().get<db::Db>(), deps.clock,
                                                     deps.random_source),
        remote.pairing, now_playing_seen, std::move(lighting_seen), std::move(media_seen),
        std::move(art_seen), std::move(achievements_seen), media_commands, remote.events, remote.connected,
        shutdown_seen, std::make_shared<Touches>(), &deps.app, &deps.clock});

    if (!remote.tasks().spawn(server::accept_loop(std::move(listener), ctx, remote.tasks()))) {
        return std::unexpected(std::string(kServerStopping));
    }
    if (deps.launch_producers) {
        deps.launch_producers(Producers{remote.tasks(), std::move(now_playing), std::move(now_playing_seen),
                                        std::move(lighting), std::move(achievements),
                                        std::move(shutdown_seen)});
    }
    return Channels{std::move(shutdown), std::move(ctx)};
}

// Steps 2 to 11 with the server lock held; the error fails the start.
asio::awaitable<std::expected<void, std::string>> start_locked(Remote& remote,
                                                               std::optional<RemoteRunning>& running) {
    const RemoteDeps& deps = remote.deps();
    auto identity = co_await identity_job(deps);
    if (!identity) {
        co_return std::unexpected(std::move(identity.error()));
    }
    auto listener = server::bind_first_free(deps.runtime.executor(), deps.listen);
    if (!listener) {
        co_return std::unexpected(std::move(listener.error()));
    }
    const std::string name = machine_name(deps);
    auto tls = server::make_tls_context(*identity);
    if (!tls) {
        co_return std::unexpected(std::move(tls.error()));  // the listener closes as it goes
    }
    const auto port = listener->local_endpoint().port();
    auto channels = launch(remote, *identity, name, std::move(*tls), std::move(*listener));
    if (!channels) {
        co_return std::unexpected(std::move(channels.error()));
    }

    // Cleared first: the responder may report a refusal before announce() returns.
    remote.set_last_error(std::nullopt);
    std::unique_ptr<platform::MdnsResponder> responder;
    if (auto announced = announce(remote, *identity, name, port)) {
        responder = std::move(*announced);
    } else {
        remote.set_last_error(std::string(kNoAnnouncement) + announced.error());
    }
    running.emplace(RemoteRunning{identity->host_id, name, identity->fingerprint, std::move(responder),
                                  std::move(channels->shutdown), port});
    co_return std::expected<void, std::string>{};
}

}  // namespace

asio::awaitable<std::expected<void, std::string>> start_server(Remote& remote) {
    auto server = co_await remote.server.lock();
    if (server->has_value()) {
        co_return std::expected<void, std::string>{};
    }
    auto started = co_await start_locked(remote, *server);
    if (!started) {
        remote.set_last_error(started.error());
        if (remote.deps().record) {
            remote.deps().record("remote_start_failed", kModule);
        }
    }
    co_return started;
}

void stop_server(RemoteRunning running) {
    running.shutdown.send_replace(true);
    if (running.mdns) {
        running.mdns->shut_down();
    }
}

void spawn_server_start(Remote& remote) {
    // Refused only once the group has stopped, at the exit, when no server is wanted any more.
    (void)remote.tasks().spawn([&remote]() -> asio::awaitable<void> {
        auto start = start_server(remote);
        (void)co_await std::move(start);
    });
}

bool stop_if_idle(Remote& remote) {
    auto server = remote.server.try_lock();
    if (!server) {
        return false;
    }
    std::optional<RemoteRunning>& slot = **server;
    if (!slot) {
        return true;
    }
    RemoteRunning running = std::move(*slot);
    slot.reset();
    stop_server(std::move(running));
    return true;
}

std::vector<std::string> local_addresses(const Remote& remote) {
    return private_addresses(remote.deps().interfaces());
}

}  // namespace remote
