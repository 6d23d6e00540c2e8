#pragma once
// The lighting manager thread: started once at setup, fed through the managed LightingHandle, stopped at
// the exit by a Shutdown, its end waited for by the component list within its bound.

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "lighting/manager/core.h"
#include "lighting/manager/handle.h"
#include "runtime/async/component.h"
#include "runtime/async/component_thread.h"

namespace db {
class Db;
}
namespace runtime {
class HttpClient;
class Runtime;
class TaskGroup;
}  // namespace runtime

namespace lighting::manager {

// Reads the configuration afresh (the program's is settings::lighting_config); called on every Reload.
// Without one the configuration is the defaults: lighting off.
using ConfigReader = std::function<LightingConfig()>;

// Starts the automatic palette task of one app; it must remove the id from the set and then send Reload
// through the handle if the handle still exists.
using PaletteSpawner = std::function<void(std::uint32_t app_id, std::shared_ptr<PendingSet> pending,
                                          std::weak_ptr<LightingHandle> handle)>;

// Computes and stores the automatic palette of one app.
using PaletteWork = std::function<boost::asio::awaitable<void>(std::uint32_t app_id)>;

// The automatic palettes: their work, run as tasks on `runtime`, which must outlive the manager.
struct PaletteDeps {
    runtime::Runtime& runtime;
    PaletteWork work;
};

// The program's side of the manager: the database, the configuration and the palette work.
struct ProgramDeps {
    std::shared_ptr<db::Db> db;
    ConfigReader read_config;
    // None: nobody makes palettes, and each one asked for settles at once on none.
    std::optional<PaletteDeps> palettes;
    DeviceOpener opener = null_opener();
};

// The thread body: waits for one message until the core's deadline, hands it over, iterates. Ends on
// Shutdown (after closing every device, then answering) or when every sender is gone. Palettes are asked
// of `spawn_palette`, when there is one. Never throws.
void run(MsgChannel::Receiver inbox, const ProgramDeps& deps, PaletteSpawner spawn_palette,
         std::shared_ptr<StatusCell> status, std::weak_ptr<LightingHandle> handle) noexcept;

struct Spawned;

// Creates the channel, the status and the handle and starts the thread; the error text when the thread
// cannot start.
[[nodiscard]] std::expected<Spawned, std::string> spawn(ProgramDeps deps);

// Owns the manager thread and the group of the palette tasks it starts. stop() sends Shutdown and stops the
// tasks; join() waits for the thread's end and then for the tasks until the deadline.
class ManagerThread final : public runtime::Component {
  public:
    // spawn() starts its thread; the palette tasks run on `palettes`' runtime.
    ManagerThread(std::weak_ptr<LightingHandle> handle, const std::optional<PaletteDeps>& palettes);
    // Stops the thread and waits for its end. The program's exit never gets here with a thread that did
    // not answer within the exit's bound (a device close that hangs, say): it ends the process instead.
    ~ManagerThread() override;
    ManagerThread(const ManagerThread&) = delete;
    ManagerThread& operator=(const ManagerThread&) = delete;

    [[nodiscard]] std::string_view name() const override { return "lighting"; }
    // The thread already runs from spawn(): a thread that cannot start fails the setup.
    void start() override {}
    void stop() override;
    [[nodiscard]] bool join(std::chrono::steady_clock::time_point deadline) override;

  private:
    friend std::expected<Spawned, std::string> spawn(ProgramDeps deps);

    std::weak_ptr<LightingHandle> handle_;
    bool shutdown_sent_ = false;
    // The tasks that the thread starts; none without palettes.
    std::unique_ptr<runtime::TaskGroup> palette_tasks_;
    runtime::ComponentThread thread_;  // last: joined first, while the tasks' group still exists
};

struct Spawned {
    std::shared_ptr<LightingHandle> handle;
    std::unique_ptr<ManagerThread> thread;
};

// The automatic palette task, a task of `tasks`: computes (and stores) the palette, removes the id from
// the pending set, then sends Reload when the handle still exists. It holds no sender while it runs.
// `tasks` must outlive the spawner.
[[nodiscard]] PaletteSpawner palette_spawner(runtime::TaskGroup& tasks, PaletteWork work);

// The program's palette work: the automatic palette is computed and stored, its value dropped.
[[nodiscard]] PaletteWork auto_palette_work(std::shared_ptr<db::Db> db, runtime::HttpClient& http,
                                            runtime::Runtime& runtime);

}  // namespace lighting::manager
