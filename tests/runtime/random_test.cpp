#include "runtime/crypto/random.h"

#include <algorithm>
#include <cstdint>
#include <regex>
#include <set>
#include <span>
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

// The bytes are the source's, with the version and variant bits set over them; its failure is returned as
// it gave it.
TEST(Uuid, IsMadeFromItsSourcesBytesOrItsFailure) {
    const auto all = [](std::uint8_t value) {
        return [value](std::span<std::uint8_t> out) -> std::expected<void, runtime::RandomFailure> {
            std::fill(out.begin(), out.end(), value);
            return {};
        };
    };
    EXPECT_EQ(runtime::new_uuid_v4(all(0xFF)), "ffffffff-ffff-4fff-bfff-ffffffffffff");
    EXPECT_EQ(runtime::new_uuid_v4(all(0x00)), "00000000-0000-4000-8000-000000000000");
    const auto failed =
        runtime::new_uuid_v4([](std::span<std::uint8_t>) -> std::expected<void, runtime::RandomFailure> {
            return std::unexpected(runtime::RandomFailure{"no entropy"});
        });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().detail, "no entropy");
}

}  // namespace
