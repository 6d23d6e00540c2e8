#include "lighting/manager/manager.h"

#include <exception>
#include <system_error>
#include <utility>

#include "db/db.h"
#include "lighting/manager/store.h"
#include "lighting/palette/auto_palette.h"
#include "lighting/palette/stored.h"
#include "runtime/async.h"
#include "runtime/task_group.h"

namespace lighting::manager {

namespace {

class ProgramEnv final : public ManagerEnv {
  public:
    ProgramEnv(const ProgramDeps& parts, std::weak_ptr<LightingHandle> handle)
        : parts_(parts), handle_(std::move(handle)) {}

    LightingConfig reload_settings() override {
        return parts_.read_config ? parts_.read_config() : LightingConfig{};
    }
    std::optional<Theme> load_app_theme(std::uint32_t app_id) override {
        return lighting::load_app_theme(*parts_.db, app_id);
    }
    std::optional<std::vector<std::string>> cached_auto_palette(std::uint32_t app_id) override {
        return palette::cached_auto_palette(*parts_.db, app_id);
    }
    void spawn_palette_task(std::uint32_t app_id, std::shared_ptr<PendingSet> pending) override {
        if (parts_.spawn_palette) {
            parts_.spawn_palette(app_id, std::move(pending), handle_);
            return;
        }
        // Nobody can make palettes: settle at once, as a task that found no art would.
        pending->erase(app_id);
        if (auto handle = handle_.lock()) {
            (void)handle->send(Reload{});
        }
    }

  private:
    const ProgramDeps& parts_;
    std::weak_ptr<LightingHandle> handle_;
};

boost::asio::awaitable<void> auto_palette_task(
    std::function<boost::asio::awaitable<void>(std::uint32_t)> work, std::uint32_t app_id,
    std::shared_ptr<PendingSet> pending, std::weak_ptr<LightingHandle> handle) {
    try {
        co_await work(app_id);
    } catch (const std::exception&) {
        // A failed computation stored nothing; the Reload below lets the manager settle on no palette.
    }
    pending->erase(app_id);
    if (auto held = handle.lock()) {
        (void)held->send(Reload{});
    }
}

boost::asio::awaitable<void> discard_auto_palette(std::shared_ptr<db::Db> db, runtime::HttpClient& http,
                                                  runtime::Runtime& runtime, std::uint32_t app_id) {
    const palette::AutoPaletteDeps deps{*db, http, runtime};
    const auto colors = co_await palette::auto_palette(deps, app_id);
    (void)colors;
}

}  // namespace

void run(MsgChannel::Receiver inbox, ProgramDeps parts, std::shared_ptr<StatusCell> status,
         std::weak_ptr<LightingHandle> handle) noexcept {
    // An exception escaping a std::thread ends the process; here it only ends the manager, and the
    // inbox going with it breaks a pending Shutdown reply at once.
    try {
        ProgramEnv env(parts, std::move(handle));
        const auto now = [] { return std::chrono::steady_clock::now(); };
        ManagerCore core(env, parts.opener, std::move(status), now());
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

ManagerThread::ManagerThread(std::weak_ptr<LightingHandle> handle, std::thread thread,
                             std::shared_future<void> ended,
                             std::shared_ptr<runtime::TaskGroup> palette_tasks)
    : handle_(std::move(handle)),
      thread_(std::move(thread)),
      ended_(std::move(ended)),
      palette_tasks_(std::move(palette_tasks)) {}

ManagerThread::~ManagerThread() {
    if (!thread_.joinable()) {
        return;
    }
    stop();
    thread_.join();
}

void ManagerThread::stop() {
    if (palette_tasks_) {
        palette_tasks_->stop();
    }
    if (reply_) {
        return;
    }
    std::promise<void> reply;
    reply_ = reply.get_future();
    if (auto handle = handle_.lock()) {
        // A failed send drops the promise: the thread has ended or is ending.
        (void)handle->send(Shutdown{std::move(reply)});
    }
}

bool ManagerThread::join(std::chrono::steady_clock::time_point deadline) {
    if (reply_ && reply_->valid()) {
        (void)reply_->wait_until(deadline);
    }
    if (ended_.wait_until(deadline) != std::future_status::ready) {
        return false;
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    return !palette_tasks_ || palette_tasks_->join(deadline);
}

std::expected<Spawned, std::string> spawn(ProgramDeps parts) {
    auto tasks = parts.palette_tasks;
    auto [sender, inbox] = MsgChannel::make();
    auto status = std::make_shared<StatusCell>();
    auto handle = std::make_shared<LightingHandle>(std::move(sender), status);
    std::promise<void> ended;
    auto ended_future = ended.get_future().share();
    std::thread thread;
    try {
        thread =
            std::thread([inbox = std::move(inbox), parts = std::move(parts), status,
                         weak = std::weak_ptr<LightingHandle>(handle), ended = std::move(ended)]() mutable {
                run(std::move(inbox), std::move(parts), std::move(status), std::move(weak));
                ended.set_value();
            });
    } catch (const std::system_error& error) {
        return std::unexpected(std::string("lighting manager thread: ") + error.what());
    }
    auto owner =
        std::make_unique<ManagerThread>(handle, std::move(thread), std::move(ended_future), std::move(tasks));
    return Spawned{std::move(handle), std::move(owner)};
}

std::function<boost::asio::awaitable<void>(std::uint32_t)> auto_palette_work(std::shared_ptr<db::Db> db,
                                                                             runtime::HttpClient& http,
                                                                             runtime::Runtime& runtime) {
    return [db = std::move(db), &http, &runtime](std::uint32_t app_id) {
        return discard_auto_palette(db, http, runtime, app_id);
    };
}

PaletteSpawner palette_spawner(std::shared_ptr<runtime::TaskGroup> tasks,
                               std::function<boost::asio::awaitable<void>(std::uint32_t)> work) {
    return
        [tasks = std::move(tasks), work = std::move(work)](
            std::uint32_t app_id, std::shared_ptr<PendingSet> pending, std::weak_ptr<LightingHandle> handle) {
            tasks->spawn(auto_palette_task(work, app_id, std::move(pending), std::move(handle)));
        };
}

}  // namespace lighting::manager
