#include "runtime/crypto/random.h"

#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Uuid, VersionFourLayoutInLowerCase) {
    const std::regex layout("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    std::set<char> variant_digits;
    for (int i = 0; i < 200; ++i) {
        auto uuid = runtime::new_uuid_v4();
        ASSERT_TRUE(uuid);
        EXPECT_TRUE(std::regex_match(*uuid, layout)) << *uuid;
        variant_digits.insert((*uuid)[19]);
        seen.insert(*uuid);
    }
    EXPECT_EQ(seen.size(), 200u);
    // The random bits around the fixed ones do vary (all four variant digits show up in 200 draws).
    EXPECT_EQ(variant_digits, (std::set<char>{'8', '9', 'a', 'b'}));
}

}  // namespace
