#include "lighting/manager/manager.h"

#include <exception>
#include <future>
#include <utility>

#include "db/db.h"
#include "lighting/manager/store.h"
#include "lighting/palette/auto_palette.h"
#include "lighting/palette/stored.h"
#include "runtime/async/async.h"
#include "runtime/async/task_group.h"

namespace lighting::manager {

namespace {

// Ends the wait for one app's palette: the id leaves the pending set, and the manager reloads to find
// whatever was stored.
void settle(std::uint32_t app_id, PendingSet& pending, const std::weak_ptr<LightingHandle>& handle) {
    pending.erase(app_id);
    if (auto held = handle.lock()) {
        (void)held->send(Reload{});
    }
}

class ProgramEnv final : public ManagerEnv {
  public:
    ProgramEnv(const ProgramDeps& deps, PaletteSpawner spawn_palette, std::weak_ptr<LightingHandle> handle)
        : deps_(deps), spawn_palette_(std::move(spawn_palette)), handle_(std::move(handle)) {}

    LightingConfig reload_settings() override {
        return deps_.read_config ? deps_.read_config() : LightingConfig{};
    }
    std::optional<Theme> load_app_theme(std::uint32_t app_id) override {
        return lighting::load_app_theme(*deps_.db, app_id);
    }
    std::optional<std::vector<std::string>> cached_auto_palette(std::uint32_t app_id) override {
        return palette::cached_auto_palette(*deps_.db, app_id);
    }
    void spawn_palette_task(std::uint32_t app_id, std::shared_ptr<PendingSet> pending) override {
        if (spawn_palette_) {
            spawn_palette_(app_id, std::move(pending), handle_);
            return;
        }
        // Nobody can make palettes: settle at once, as a task that found no art would.
        settle(app_id, *pending, handle_);
    }

  private:
    const ProgramDeps& deps_;
    PaletteSpawner spawn_palette_;
    std::weak_ptr<LightingHandle> handle_;
};

boost::asio::awaitable<void> auto_palette_task(PaletteWork work, std::uint32_t app_id,
                                               std::shared_ptr<PendingSet> pending,
                                               std::weak_ptr<LightingHandle> handle) {
    try {
        co_await work(app_id);
    } catch (const std::exception&) {
        // A failed computation stored nothing; the Reload lets the manager settle on no palette.
    }
    settle(app_id, *pending, handle);
}

boost::asio::awaitable<void> discard_auto_palette(std::shared_ptr<db::Db> db, runtime::HttpClient& http,
                                                  runtime::Runtime& runtime, std::uint32_t app_id) {
    const palette::AutoPaletteDeps deps{*db, http, runtime};
    const auto colors = co_await palette::auto_palette(deps, app_id);
    (void)colors;
}

}  // namespace

void run(MsgChannel::Receiver inbox, const ProgramDeps& deps, PaletteSpawner spawn_palette,
         std::shared_ptr<StatusCell> status, std::weak_ptr<LightingHandle> handle) noexcept {
    // An exception escaping a thread ends the process; here it only ends the manager, and the inbox going
    // with it breaks a pending Shutdown reply at once.
    try {
        ProgramEnv env(deps, std::move(spawn_palette), std::move(handle));
        const auto now = [] { return std::chrono::steady_clock::now(); };
        ManagerCore core(env, deps.opener, std::move(status), now());
        for (;;) {
            auto received = inbox.recv_until(now() + core.wait_time());
            if (std::holds_alternative<Closed>(received)) {
                core.shutdown();
                return;
            }
            if (auto* message = std::get_if<LightingMsg>(&received)) {
                if (auto* shutdown = std::get_if<Shutdown>(message)) {
                    core.shutdown();
                    try {
                        shutdown->reply.set_value();
                    } catch (const std::future_error&) {
                        // The waiter is gone.
                    }
                    return;
                }
                core.on_message(std::move(*message), now());
            }
            core.iterate(now());
        }
    } catch (...) {
        return;
    }
}

ManagerThread::ManagerThread(std::weak_ptr<LightingHandle> handle, const std::optional<PaletteDeps>& palettes)
    : handle_(std::move(handle)),
      palette_tasks_(palettes ? std::make_unique<runtime::TaskGroup>(palettes->runtime) : nullptr) {}

// The thread member then waits for the thread's end, before the tasks' group goes.
ManagerThread::~ManagerThread() {
    stop();
}

void ManagerThread::stop() {
    if (palette_tasks_) {
        palette_tasks_->stop();
    }
    if (shutdown_sent_) {
        return;
    }
    shutdown_sent_ = true;
    if (auto handle = handle_.lock()) {
        // Nobody waits for the reply: the thread's end is what join() waits for. A failed send means the
        // thread has ended or is ending.
        (void)handle->send(Shutdown{std::promise<void>{}});
    }
}

bool ManagerThread::join(std::chrono::steady_clock::time_point deadline) {
    return thread_.join(deadline) && (!palette_tasks_ || palette_tasks_->join(deadline));
}

std::expected<Spawned, std::string> spawn(ProgramDeps deps) {
    auto [sender, inbox] = MsgChannel::make();
    auto status = std::make_shared<StatusCell>();
    auto handle = std::make_shared<LightingHandle>(std::move(sender), status);
    auto owner = std::make_unique<ManagerThread>(handle, deps.palettes);
    auto spawn_palette =
        deps.palettes ? palette_spawner(*owner->palette_tasks_, deps.palettes->work) : PaletteSpawner{};
    auto started = owner->thread_.start(
        [inbox = std::move(inbox), deps = std::move(deps), spawn_palette = std::move(spawn_palette), status,
         weak = std::weak_ptr<LightingHandle>(handle)](const std::stop_token&) mutable {
            run(std::move(inbox), deps, std::move(spawn_palette), std::move(status), std::move(weak));
        });
    if (!started) {
        return std::unexpected("lighting manager thread: " + started.error());
    }
    return Spawned{std::move(handle), std::move(owner)};
}

PaletteWork auto_palette_work(std::shared_ptr<db::Db> db, runtime::HttpClient& http,
                              runtime::Runtime& runtime) {
    return [db = std::move(db), &http, &runtime](std::uint32_t app_id) {
        return discard_auto_palette(db, http, runtime, app_id);
    };
}

PaletteSpawner palette_spawner(runtime::TaskGroup& tasks, PaletteWork work) {
    return [&tasks, work = std::move(work)](std::uint32_t app_id, const std::shared_ptr<PendingSet>& pending,
                                            const std::weak_ptr<LightingHandle>& handle) {
        // A stopped group (the exit) refuses the task: settle now rather than leave the id pending.
        if (!tasks.spawn(auto_palette_task(work, app_id, pending, handle))) {
            settle(app_id, *pending, handle);
        }
    };
}

}  // namespace lighting::manager
