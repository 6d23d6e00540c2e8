// The install database decoder over hand-built bytes: whole files, damage at each level, and the wire
// format's corner cases.
#include "battlenet/product_db.h"

#include <limits>

#include <gtest/gtest.h>

#include "support/product_db_writer.h"
#include "support/temp_home.h"

namespace {

namespace pb = test_support::product_db;
using battlenet::ProductInstall;

// Turns the fields given to the writer into the install the decoder should return. The values are
// positional, so their order must follow the members of ProductInstall. The product code is not a
// field of its own: it is expected to be the uid with "_code" appended.
ProductInstall expected(const pb::InstallFields& fields) {
    return ProductInstall{fields.uid,          fields.uid + "_code", fields.install_path,
                          fields.region,       fields.subfolder,     fields.version,
                          fields.build_config, fields.installed,     fields.last_played_ms};
}

const pb::InstallFields kWow{
    .uid = "wow", .install_path = "/games/wow", .subfolder = "_retail_", .last_played_ms = 1'700'000'000'123};
const pb::InstallFields kD4{
    .uid = "fenris", .install_path = "/games/d4", .region = "us", .build_config = "bbbb"};
// An install marked as not installed is still decoded and returned. Dropping it is left to the
// step that turns installs into games.
const pb::InstallFields kS2{.uid = "s2", .install_path = "/games/s2", .installed = false};

// One input and the exact list it must decode to; the name is printed when the comparison fails.
struct ProductCase {
    const char* name;
    std::string bytes;
    std::vector<ProductInstall> installs;
};

// An install whose settings (1.3) hold a group start after the path; its state (1.4) follows intact.
std::string group_in_settings() {
    // The group start ends the reading of the settings. The path before it is kept and the region
    // after it is lost, but the settings' own length still tells the decoder where the state
    // begins.
    const std::string settings = pb::bytes(1, "/games/wow") + pb::tag(5, pb::group_type) + pb::bytes(2, "eu");
    return pb::bytes(1, pb::bytes(1, "wow") + pb::bytes(3, settings) +
                            pb::bytes(4, pb::bytes(1, pb::base_state_message(kWow))));
}

// The subfolder and region are empty because the settings broke off before them, and the product
// code because the message has no field for it. The values held in the base state, such as version
// and build, match kWow.
ProductInstall group_in_settings_result() {
    auto install = expected(kWow);
    install.product_code.clear();
    install.region.clear();
    install.subfolder.clear();
    return install;
}

// Two base states in one cached state: the second replaces the first whole.
std::string repeated_base_state() {
    // The first state sets installed, a version and a build; the second sets just the version.
    // Merging the two would leave installed true and build "aaaa", whereas replacing leaves false
    // and an empty build.
    const std::string first = pb::number(1, 1) + pb::bytes(7, "1.0") + pb::bytes(12, "aaaa");
    const std::string second = pb::bytes(7, "2.0");
    return pb::bytes(1, pb::bytes(1, "wow") + pb::bytes(4, pb::bytes(1, first) + pb::bytes(1, second)));
}

// installed, then a last-played varint of eleven bytes: the state keeps what came before it.
std::string eleven_byte_varint() {
    // Ten bytes of 0xff all announce a further byte, which makes the final 0x01 the eleventh, and
    // a varint may have at most ten. Reading of the state stops there, so installed stays true and
    // the last-played time stays 0.
    const std::string state =
        pb::number(1, 1) + pb::tag(21, pb::varint_type) + std::string(10, '\xff') + "\x01";
    return pb::bytes(1, pb::bytes(1, "wow") + pb::bytes(4, pb::bytes(1, state)));
}

// Ten bytes: bits past the 64th are dropped.
std::string ten_byte_varint() {
    // Nine bytes of 0xff supply 63 one bits. The tenth, 0x7f, has seven more, of which the lowest
    // is bit 64 and the other six do not fit. The result is the largest 64-bit value.
    const std::string state =
        pb::number(1, 1) + pb::tag(21, pb::varint_type) + std::string(9, '\xff') + "\x7f";
    return pb::bytes(1, pb::bytes(1, "wow") + pb::bytes(4, pb::bytes(1, state)));
}

// An install with nothing but these three values set, which is what remains when decoding stops
// early or the input holds little else.
ProductInstall bare(std::string uid, bool installed = false, std::uint64_t last_played = 0) {
    ProductInstall install;
    install.uid = std::move(uid);
    install.installed = installed;
    install.last_played_ms = last_played;
    return install;
}

std::vector<ProductCase> cases() {
    // The case after the whole file cuts five bytes from its end, so the third install's length
    // reaches past the data. That install is lost entirely and the first two stay.
    const std::string whole = pb::install(kWow) + pb::install(kD4) + pb::install(kS2);
    ProductInstall replaced = bare("wow");
    replaced.version = "2.0";
    ProductInstall fixed_fields = expected(kD4);
    // The bytes EF BF BD are U+FFFD in UTF-8, the replacement for the single bad byte 0xff.
    ProductInstall lossy = bare("w\xEF\xBF\xBDw");
    // Damage costs as little as its level allows. Inside an install, the fields read before it are
    // kept and the next install is still found, since the outer length is intact; in one case a
    // field claims 100 bytes where 3 remain, and kD4 follows unharmed. At the top level there is
    // no outer length, so a group start ends the file and kD4 is lost. With a length near 2^64,
    // adding it to the position could wrap to a small number and pass a bounds check, so it must
    // be refused.
    return {
        {"whole file", whole, {expected(kWow), expected(kD4), expected(kS2)}},
        {"truncated inside the third install",
         whole.substr(0, whole.size() - 5),
         {expected(kWow), expected(kD4)}},
        {"group inside settings",
         group_in_settings() + pb::install(kD4),
         {group_in_settings_result(), expected(kD4)}},
        {"repeated base state replaces", repeated_base_state(), {replaced}},
        {"eleven-byte varint", eleven_byte_varint(), {bare("wow", true)}},
        {"ten-byte varint",
         ten_byte_varint(),
         {bare("wow", true, std::numeric_limits<std::uint64_t>::max())}},
        {"length past the end of an install",
         pb::bytes(1, pb::bytes(1, "wow") + pb::tag(2, pb::bytes_type) + pb::varint(100) + "abc") +
             pb::install(kD4),
         {bare("wow"), expected(kD4)}},
        {"length near 2^64 does not wrap",
         pb::bytes(1, pb::bytes(1, "wow") + pb::tag(2, pb::bytes_type) + pb::varint(~std::uint64_t{0})),
         {bare("wow")}},
        {"fixed fields skipped in bounds",
         pb::bytes(1, pb::tag(9, pb::fixed64_type) + std::string(8, 'x') + pb::install_message(kD4) +
                          pb::tag(10, pb::fixed32_type) + std::string(4, 'y')),
         {fixed_fields}},
        {"fixed field past the end",
         pb::bytes(1, pb::bytes(1, "wow") + pb::tag(9, pb::fixed64_type) + "abc"),
         {bare("wow")}},
        {"known field with another wire type skipped",
         pb::bytes(1, pb::number(1, 7) + pb::bytes(1, "wow") + pb::bytes(4, pb::bytes(1, pb::bytes(1, "x")))),
         {bare("wow")}},
        {"invalid UTF-8 becomes U+FFFD", pb::bytes(1, pb::bytes(1, "w\xffw")), {lossy}},
        {"other top-level fields skipped",
         pb::bytes(2, "junk") + pb::number(3, 5) + pb::install(kWow),
         {expected(kWow)}},
        {"top-level failure ends the file",
         pb::install(kWow) + pb::tag(4, pb::group_type) + pb::install(kD4),
         {expected(kWow)}},
        {"empty file", "", {}},
    };
}

TEST(ProductDb, DecodesWhatTheBytesAllowAtEachLevel) {
    for (const auto& c : cases()) {
        // Compares complete lists, so a surplus install or a stray field value fails as well as a
        // missing one.
        EXPECT_EQ(battlenet::decode_product_db(c.bytes), c.installs) << c.name;
    }
}

TEST(ProductDb, ReadsTheAgentFolderAndGivesNothingForMissingOrOddFiles) {
    const test_support::TempHome home;
    const auto agent = home.root() / "agent";
    // The agent folder itself does not exist yet at this point.
    EXPECT_TRUE(battlenet::read_product_db(agent).empty());
    std::filesystem::create_directories(agent / "product.db");  // a folder in the file's place
    EXPECT_TRUE(battlenet::read_product_db(agent).empty());
    // The folder has to go first, since it occupies the name the real file needs.
    std::filesystem::remove(agent / "product.db");
    test_support::write_file(agent / "product.db", pb::install(kWow));
    EXPECT_EQ(battlenet::read_product_db(agent), std::vector{expected(kWow)});
}

}  // namespace
