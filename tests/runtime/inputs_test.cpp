// Several command inputs read as one: the values in order, or the failure of the first one that failed.
#include <gtest/gtest.h>

#include "runtime/command/invocation.h"

namespace {

runtime::Input<int> ok(int value) {
    return value;
}

runtime::Input<int> refused(std::string text) {
    return std::unexpected(runtime::refusal(std::move(text)));
}

TEST(Inputs, GivesEveryValueInOrderOrTheFirstFailure) {
    const auto all = runtime::inputs(ok(1), runtime::Input<std::string>("two"), ok(3));
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, std::make_tuple(1, std::string("two"), 3));

    struct Case {
        runtime::Input<int> a, b, c;
        std::string_view failure;
    };
    const Case cases[] = {
        {refused("a"), ok(2), ok(3), "a"},
        {ok(1), refused("b"), ok(3), "b"},
        {ok(1), ok(2), refused("c"), "c"},
        {ok(1), refused("b"), refused("c"), "b"},
        {refused("a"), refused("b"), refused("c"), "a"},
        {ok(1), std::unexpected(runtime::module_failure("db_error")), refused("c"), "db_error"},
    };
    for (const auto& c : cases) {
        const auto read = runtime::inputs(c.a, c.b, c.c);
        ASSERT_FALSE(read) << c.failure;
        EXPECT_EQ(read.error().text, c.failure);
        // The failure passes through whole: a module failure stays recorded, a refusal does not.
        EXPECT_EQ(read.error().record.has_value(), c.failure == "db_error") << c.failure;
    }
}

}  // namespace
