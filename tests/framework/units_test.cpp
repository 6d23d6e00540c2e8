// The framework's display-free pieces: the invoke key, the call gate and the window-state file.
#include <chrono>
#include <set>

#include <gtest/gtest.h>

#include "framework/call_gate.h"
#include "framework/invoke_key.h"
#include "framework/plugins/window_state_file.h"
#include "support/fifo.h"
#include "support/temp_home.h"

namespace {

TEST(InvokeKey, Z85MatchesTheReferenceVectorAndRefusesPartialGroups) {
    const std::uint8_t hello[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(framework::z85_encode(hello), "HelloWorld");
    const std::uint8_t extremes[] = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(framework::z85_encode(extremes), "00000%nSc0");
    const std::uint8_t three[] = {1, 2, 3};
    EXPECT_EQ(framework::z85_encode(three), "");
}

TEST(InvokeKey, EachRunGetsTwentyZ85CharactersThatDiffer) {
    const std::string alphabet =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        auto key = framework::make_invoke_key();
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->size(), 20U);
        EXPECT_EQ(key->find_first_not_of(alphabet), std::string::npos) << *key;
        seen.insert(*key);
    }
    EXPECT_EQ(seen.size(), 20U);
}

TEST(CallGate, OnlyAKeyedCallFromMainOnTheAppOriginPasses) {
    const framework::CallGate gate("k3yk3yk3yk3yk3yk3yk3", {"lumenhaven://localhost"});
    using V = framework::GateVerdict;
    struct Case {
        const char* key;
        const char* label;
        const char* url;
        V verdict;
    };
    const Case cases[] = {
        {"k3yk3yk3yk3yk3yk3yk3", "main", "lumenhaven://localhost/index.html", V::accepted},
        {"k3yk3yk3yk3yk3yk3yk3", "main", "LUMENHAVEN://LOCALHOST/x?y#z", V::accepted},
        {"k3yk3yk3yk3yk3yk3yk4", "main", "lumenhaven://localhost/index.html", V::wrong_key},
        {"k3yk3yk3yk3yk3yk3yk", "main", "lumenhaven://localhost/index.html", V::wrong_key},
        {"", "main", "lumenhaven://localhost/index.html", V::wrong_key},
        {"k3yk3yk3yk3yk3yk3yk3", "aux", "lumenhaven://localhost/index.html", V::wrong_window},
        {"k3yk3yk3yk3yk3yk3yk3", "main", "http://127.0.0.1:1420/", V::wrong_origin},
        {"k3yk3yk3yk3yk3yk3yk3", "main", "lumenhaven://localhost.evil/index.html", V::wrong_origin},
        {"k3yk3yk3yk3yk3yk3yk3", "main", "lumenhaven://localhost:81/", V::wrong_origin},
        {"k3yk3yk3yk3yk3yk3yk3", "main", "asset://localhost/x", V::wrong_origin},
        {"k3yk3yk3yk3yk3yk3yk3", "main", "about:blank", V::wrong_origin},
        {"k3yk3yk3yk3yk3yk3yk3", "main", "", V::wrong_origin},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gate.check({c.key, c.label, c.url}), c.verdict) << c.key << " " << c.url;
    }
    // A development server is an origin only when the application lists it.
    const framework::CallGate dev("k", {"lumenhaven://localhost", "http://127.0.0.1:1420"});
    EXPECT_EQ(dev.check({"k", "main", "http://127.0.0.1:1420/"}), V::accepted);
    EXPECT_EQ(dev.check({"k", "main", "http://user@127.0.0.1:1420/"}), V::accepted);
    EXPECT_EQ(dev.check({"k", "main", "http://127.0.0.1:1420@evil.example/"}), V::wrong_origin);
}

TEST(WindowStateFile, WritesFieldsInTheirOrderAndReadsThemBack) {
    const auto dir = test_support::make_temp_dir("window-state");
    const auto file = dir / "sub" / ".window-state.json";
    framework::plugins::WindowRecords records;
    records["main"] = {1200, 800, -10, 20, 30, 40, true, false, true, false};
    ASSERT_TRUE(framework::plugins::write_window_records(file, records).has_value());
    EXPECT_EQ(
        test_support::read_file(file),
        "{\n  \"main\": {\n    \"width\": 1200,\n    \"height\": 800,\n    \"x\": -10,\n    \"y\": 20,\n"
        "    \"prev_x\": 30,\n    \"prev_y\": 40,\n    \"maximized\": true,\n    \"visible\": false,\n"
        "    \"decorated\": true,\n    \"fullscreen\": false\n  }\n}");
    const auto back = framework::plugins::read_window_records(file);
    ASSERT_EQ(back.count("main"), 1U);
    EXPECT_EQ(back.at("main").x, -10);
    EXPECT_EQ(back.at("main").width, 1200U);
    EXPECT_TRUE(back.at("main").maximized);
    std::filesystem::remove_all(dir);
}

TEST(WindowStateFile, UnusableContentGivesNoRecord) {
    const auto dir = test_support::make_temp_dir("window-state");
    const auto file = dir / ".window-state.json";
    const std::string good = R"("width":1,"height":2,"x":3,"y":4,"prev_x":5,"prev_y":6,"maximized":false,)"
                             R"("visible":true,"decorated":true,"fullscreen":false)";
    const std::pair<std::string, std::size_t> cases[] = {
        {"not json", 0},
        {"[]", 0},
        {"{\"main\": {" + good + "}}", 1},
        {"{\"main\": {" + good.substr(0, good.size() - 17) + "}}", 0},  // a field missing
        {R"({"main": {"width":-1,"height":2,"x":3,"y":4,"prev_x":5,"prev_y":6,"maximized":false,"visible":true,"decorated":true,"fullscreen":false}})",
         0},
        {R"({"main": {"width":1,"height":2,"x":3,"y":4,"prev_x":5,"prev_y":6,"maximized":"yes","visible":true,"decorated":true,"fullscreen":false}})",
         0},
        {R"({"main": {"width":1,"height":2,"x":3000000000,"y":4,"prev_x":5,"prev_y":6,"maximized":false,"visible":true,"decorated":true,"fullscreen":false}})",
         0},
    };
    for (const auto& [text, count] : cases) {
        test_support::write_file(file, text);
        EXPECT_EQ(framework::plugins::read_window_records(file).size(), count) << text;
    }
    EXPECT_TRUE(framework::plugins::read_window_records(dir / "missing.json").empty());
    std::filesystem::remove_all(dir);
}

// The file is read on the main thread as the window is made: a FIFO in its place (whose usual open waits
// for a writer, for good when none comes) reads as no file at once.
TEST(WindowStateFile, AFifoIsReadAsNoFileWithoutWaiting) {
    const auto dir = test_support::make_temp_dir("window-state");
    test_support::Fifo fifo(dir / ".window-state.json");
    framework::plugins::WindowRecords records;
    records["main"] = {};
    const bool returned = test_support::returns_within(
        std::chrono::seconds(2), [&] { records = framework::plugins::read_window_records(fifo.path()); },
        [&] { fifo.release_waiters(); });
    EXPECT_TRUE(returned) << "the read waited on the FIFO";
    EXPECT_TRUE(records.empty());
    std::filesystem::remove_all(dir);
}

}  // namespace
