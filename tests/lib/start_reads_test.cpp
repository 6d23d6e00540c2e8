// The start-up's slow reads on a thread of their own: what setup takes from them, and that they run off the
// thread that started them.
#include "lib/start_reads.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <stop_token>
#include <thread>

#include <gtest/gtest.h>

#include "db/db.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

using namespace std::chrono_literals;

void hold_key_store(test_support::MemoryKeys& keys, bool hold) {
    {
        std::lock_guard lock(keys.state->mutex);
        keys.state->hold = hold;
    }
    keys.state->changed.notify_all();
}

bool key_store_call_waiting(test_support::MemoryKeys& keys) {
    std::unique_lock lock(keys.state->mutex);
    return keys.state->changed.wait_for(lock, 10s, [&] { return keys.state->waiting > 0; });
}

TEST(StartReads, RunOffTheStartingThreadAndHandSetupTheDatabaseTheCachedKeyAndTheToken) {
    test_support::TempHome home;
    test_support::TestObjects objects;
    objects.keys.put("steam-api-key", "KEY");
    objects.keys.put("device-token", "TOKEN");
    const auto long_lived = objects.long_lived();
    // A key store that does not answer (a keyring asking the user) holds the reads, not their starter.
    hold_key_store(objects.keys, true);
    auto early = lib::early_start_reads("com.example.lumenhaven-test", long_lived);
    ASSERT_TRUE(key_store_call_waiting(objects.keys));
    hold_key_store(objects.keys, false);

    const auto reads = early.get();
    ASSERT_TRUE(reads) << reads.error();
    ASSERT_NE(reads->db, nullptr);
    EXPECT_TRUE(std::filesystem::exists(reads->app_data / db::kFileName));
    EXPECT_TRUE(reads->device_token);
    // The key is read once into the cache and written back unchanged.
    EXPECT_EQ(objects.keys.reads("steam-api-key"), 1);
    EXPECT_EQ(objects.keys.writes("steam-api-key"), 1);
    EXPECT_EQ(objects.keys.item("steam-api-key"), "KEY");
    const auto cached = objects.key_cache.get();
    ASSERT_TRUE(cached && *cached);
    EXPECT_EQ((*cached)->reveal(), "KEY");
    EXPECT_EQ(objects.keys.reads("steam-api-key"), 1) << "the cache answers without the store";
}

// A quit during the start: the key store's wait ends on the stop (the fake holds a call up to 20 s), no key
// is written back, and the database the reads opened is still handed over whole.
TEST(StartReads, AStopEndsAKeyStoreWaitAndWritesNothing) {
    test_support::TempHome home;
    test_support::TestObjects objects;
    objects.keys.put("steam-api-key", "KEY");
    objects.keys.put("device-token", "TOKEN");
    const auto long_lived = objects.long_lived();
    objects.keys.hold();
    std::stop_source quit;
    auto early = lib::early_start_reads("com.example.lumenhaven-test", long_lived, quit.get_token());
    ASSERT_TRUE(objects.keys.wait_for_held_call());
    const auto asked = std::chrono::steady_clock::now();
    quit.request_stop();
    ASSERT_EQ(early.wait_for(10s), std::future_status::ready) << "the reads still wait on the key store";
    std::printf("start reads ended %lld ms after the stop\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - asked)
                                           .count()));
    const auto reads = early.get();
    ASSERT_TRUE(reads) << reads.error();
    EXPECT_NE(reads->db, nullptr);
    EXPECT_FALSE(reads->device_token);
    EXPECT_EQ(objects.keys.writes("steam-api-key"), 0);
    objects.keys.release();
}

TEST(StartReads, ADatabaseThatCannotOpenIsTheErrorAndNoKeyStoreItemIsTouched) {
    test_support::TempHome home;
    test_support::write_file(home.root() / "blocked", "not a folder");
    home.set_env("XDG_DATA_HOME", (home.root() / "blocked").string());
    test_support::TestObjects objects;
    objects.keys.put("steam-api-key", "KEY");
    const auto long_lived = objects.long_lived();
    const auto reads = lib::early_start_reads("com.example.lumenhaven-test", long_lived).get();
    ASSERT_FALSE(reads);
    EXPECT_FALSE(reads.error().empty());
    EXPECT_EQ(objects.keys.reads("steam-api-key"), 0);
    EXPECT_EQ(objects.keys.reads("device-token"), 0);
    EXPECT_EQ(objects.keys.writes("steam-api-key"), 0);
}

}  // namespace
