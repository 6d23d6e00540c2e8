// The shell rows answered through the real command table and dispatcher.
#include "lib/command_table.h"

#include <gtest/gtest.h>

#include "runtime/command/dispatcher.h"
#include "runtime/http/version.h"
#include "support/fake_app.h"
#include "support/io_thread.h"
#include "support/test_objects.h"

namespace {

// The rows come from the same table function the app uses, over test objects, so this covers the
// table and the dispatcher's name lookup together.
TEST(CommandTable, PingAndNearMissesThroughTheRealTable) {
    test_support::IoThread io;
    test_support::FakeApp app;
    test_support::TestObjects objects;
    const lib::LongLived long_lived = objects.long_lived();
    runtime::Dispatcher dispatcher(lib::command_rows(long_lived), app, long_lived.record, io.executor());

    // A second call with its own probe shows that the row still answers after its first use, once
    // per call.
    for (int i = 0; i < 2; ++i) {
        test_support::CallProbe probe;
        EXPECT_TRUE(dispatcher.dispatch(probe.call("ping", "{}")));
        ASSERT_EQ(probe.replies().size(), 1U);
        EXPECT_TRUE(probe.replies()[0].ok);
        // The reply is compared as text, so the order of its members counts too: version first,
        // then name.
        EXPECT_EQ(probe.replies()[0].json,
                  R"({"version":")" + std::string(runtime::kVersion) + R"(","name":"Lumenhaven"})");
    }
    // Names match whole and case-sensitively, with no trimming and no prefix match. An unknown
    // name makes dispatch return false, yet the caller still gets exactly one reply.
    for (const std::string name : {"Ping", "ping ", "pin", " ping", "PING"}) {
        test_support::CallProbe probe;
        EXPECT_FALSE(dispatcher.dispatch(probe.call(name, "{}")));
        ASSERT_EQ(probe.replies().size(), 1U);
        EXPECT_EQ(probe.replies()[0].json, nlohmann::json("Command " + name + " not found").dump());
    }
    EXPECT_TRUE(objects.log.lines().empty());
}

TEST(CommandTable, EveryNameHasOneRow) {
    test_support::TestObjects objects;
    std::set<std::string_view> seen;
    for (const auto& row : lib::command_rows(objects.long_lived())) {
        // insert gives false in second for a name already in the set, and the loop goes on, so one
        // run reports each duplicate.
        EXPECT_TRUE(seen.insert(row.name).second) << "duplicate row " << row.name;
    }
}

}  // namespace
