#pragma once
// One page call through a real dispatcher, as the command tests make it: a synchronous command must be
// answered exactly once before dispatch returns; any command may be awaited with a bound against a hang.

#include <string>

#include <gtest/gtest.h>

#include "runtime/command/dispatcher.h"
#include "support/fake_app.h"

namespace test_support {

// The one answer of a call that must be answered before dispatch returns; none or more fails the test.
inline CallProbe::Reply call_answered_at_once(runtime::Dispatcher& dispatcher, const std::string& name,
                                              const std::string& args) {
    CallProbe probe;
    dispatcher.dispatch(probe.call(name, args));
    const auto replies = probe.replies();
    EXPECT_EQ(replies.size(), 1U) << name;
    return replies.empty() ? CallProbe::Reply{} : replies[0];
}

// The first answer of a call, however it is answered; never answered fails the test.
inline CallProbe::Reply call_and_wait(runtime::Dispatcher& dispatcher, const std::string& name,
                                      const std::string& args) {
    CallProbe probe;
    dispatcher.dispatch(probe.call(name, args));
    const auto reply = probe.wait();
    EXPECT_TRUE(reply.has_value()) << name << " never answered";
    return reply.value_or(CallProbe::Reply{});
}

}  // namespace test_support
