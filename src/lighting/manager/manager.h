#pragma once
// The lighting manager thread: started once at setup, fed through the managed LightingHandle, stopped at
// the exit by a Shutdown whose reply the component list waits for within its bound.

#include <chrono>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <boost/asio/awaitable.hpp>

#include "lighting/manager/core.h"
#include "lighting/manager/handle.h"
#include "runtime/component.h"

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

// The program's side of the manager: the database, the configuration and the palette tasks. Shared ownership
// only, so a thread that outlives its waiter touches nothing that is gone.
struct ProgramDeps {
    std::shared_ptr<db::Db> db;
    ConfigReader read_config;
    PaletteSpawner spawn_palette;
    DeviceOpener opener = null_opener();
    // The owner of the tasks that spawn_palette starts, stopped and waited for with the thread; none when
    // it starts none.
    std::shared_ptr<runtime::TaskGroup> palette_tasks = {};
};

// The thread body: waits for one message until the core's deadline, hands it over, iterates. Ends on
// Shutdown (after closing every device, then answering) or when every sender is gone. Never throws.
void run(MsgChannel::Receiver inbox, ProgramDeps parts, std::shared_ptr<StatusCell> status,
         std::weak_ptr<LightingHandle> handle) noexcept;

// Owns the manager thread and the palette tasks. stop() sends Shutdown and stops the tasks; join() waits
// for the reply (or the thread's end) and the tasks until the deadline and then joins the thread.
class ManagerThread final : public runtime::Component {
  public:
    ManagerThread(std::weak_ptr<LightingHandle> handle, std::thread thread, std::shared_future<void> ended,
                  std::shared_ptr<runtime::TaskGroup> palette_tasks);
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
    std::weak_ptr<LightingHandle> handle_;
    std::thread thread_;
    std::shared_future<void> ended_;  // ready when the thread body has returned
    std::shared_ptr<runtime::TaskGroup> palette_tasks_;
    std::optional<std::future<void>> reply_;
};

struct Spawned {
    std::shared_ptr<LightingHandle> handle;
    std::unique_ptr<ManagerThread> thread;
};

// Creates the channel, the status and the handle and starts the thread; the error text when the thread
// cannot start.
[[nodiscard]] std::expected<Spawned, std::string> spawn(ProgramDeps parts);

// The automatic palette task, a task of `tasks`: computes (and stores) the palette, removes the id from
// the pending set, then sends Reload when the handle still exists. It holds no sender while it runs.
[[nodiscard]] PaletteSpawner palette_spawner(std::shared_ptr<runtime::TaskGroup> tasks,
                                             std::function<boost::asio::awaitable<void>(std::uint32_t)> work);

// The program's palette work: the automatic palette is computed and stored, its value dropped.
[[nodiscard]] std::function<boost::asio::awaitable<void>(std::uint32_t)> auto_palette_work(
    std::shared_ptr<db::Db> db, runtime::HttpClient& http, runtime::Runtime& runtime);

}  // namespace lighting::manager
