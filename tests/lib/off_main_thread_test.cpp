// The rows whose work blocks (the opener waits for its program, the image copy reads up to 50 MiB) run that
// work on the runtime's blocking pool: while the pool is busy, dispatch returns with no answer, and once the
// pool is free each call answers as it did when the work ran on the main thread.
#include <algorithm>
#include <deque>
#include <filesystem>
#include <latch>

#include <gtest/gtest.h>

#include "db/db.h"
#include "lib/command_table.h"
#include "runtime/async/async.h"
#include "runtime/async/task_group.h"
#include "runtime/command/dispatcher.h"
#include "support/fake_app.h"
#include "support/io_thread.h"
#include "support/steam_tree.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

namespace fs = std::filesystem;

// Holds every thread of a blocking pool until free() is called.
class BusyPool {
  public:
    BusyPool(runtime::Runtime& runtime, std::ptrdiff_t threads) : started_(threads), holders_(runtime) {
        for (std::ptrdiff_t i = 0; i < threads; ++i) {
            EXPECT_TRUE(holders_.spawn([this, &runtime]() -> boost::asio::awaitable<void> {
                auto hold = [this] {
                    started_.count_down();
                    release_.wait();
                };
                co_await runtime.run_blocking(std::move(hold));
            }));
        }
        started_.wait();
    }
    ~BusyPool() { free(); }
    BusyPool(const BusyPool&) = delete;
    BusyPool& operator=(const BusyPool&) = delete;

    void free() {
        if (!freed_) {
            freed_ = true;
            release_.count_down();
        }
    }

  private:
    std::latch started_;
    std::latch release_{1};
    bool freed_ = false;
    runtime::TaskGroup holders_;
};

TEST(OffMainThread, BlockingRowsAnswerFromTheBlockingPoolWithTheirUsualAnswers) {
    test_support::TempHome home;
    home.set_env("XDG_CURRENT_DESKTOP", std::nullopt);
    const auto tree = test_support::make_steam_tree(home.root());
    fs::create_directories(home.home() / ".steam");
    fs::create_directory_symlink(tree.steam_dir, home.home() / ".steam/steam");
    const auto image = home.root() / "picked.png";
    test_support::write_file(image, std::string("\x89PNG\r\n\x1A\n", 8) + "pixels");

    test_support::IoThread io;
    test_support::FakeApp app;
    auto db = db::open(home.data_home() / app.identifier());
    ASSERT_TRUE(db);
    app.states().manage(*db);
    test_support::TestObjects objects;
    const lib::LongLived long_lived = objects.long_lived();
    runtime::Dispatcher dispatcher(lib::command_rows(long_lived), app, long_lived.record, io.executor());

    struct Case {
        std::string name;
        nlohmann::json args;
    };
    const std::vector<Case> cases = {
        {"open_external", {{"url", "https://x.test"}}},
        {"open_steam_game", {{"appId", 440}, {"action", "details"}}},
        {"open_steam_store_page", {{"appId", 440}}},
        {"open_steam_friend_game", {{"steamId", "76561197960287930"}}},
        {"error_log_reveal", nlohmann::json::object()},
        {"theme_background_set_custom", {{"path", image.string()}}},
    };
    std::deque<test_support::CallProbe> probes(cases.size());
    BusyPool busy(objects.runtime,
                  static_cast<std::ptrdiff_t>(test_support::small_runtime().blocking_threads));
    // Last: the io thread stops before anything above goes.
    const auto running = io.start({objects.reach()});
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_TRUE(dispatcher.dispatch(probes[i].call(cases[i].name, cases[i].args.dump())));
        EXPECT_TRUE(probes[i].replies().empty()) << cases[i].name << " answered before its work could run";
    }
    EXPECT_TRUE(objects.opener.opened.empty());

    busy.free();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto reply = probes[i].wait();
        ASSERT_TRUE(reply) << cases[i].name;
        EXPECT_TRUE(reply->ok) << cases[i].name << ": " << reply->json;
        EXPECT_EQ(reply->json, "null") << cases[i].name;
        EXPECT_EQ(probes[i].replies().size(), 1U) << cases[i].name;
    }
    // Two pool threads open in either order.
    std::vector<std::string> opened = objects.opener.opened;
    std::sort(opened.begin(), opened.end());
    std::vector<std::string> expected = {"https://x.test", "steam://nav/games/details/440",
                                         "steam://store/440", "steam://joinfriendsgame/76561197960287930",
                                         (home.data_home() / app.identifier() / "logs").string()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(opened, expected);
    EXPECT_TRUE(objects.log.lines().empty());
}

}  // namespace
