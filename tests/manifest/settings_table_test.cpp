// The page's copy of the settings table (ui/src/data/settings/settingsTable.json) against the table itself:
// the page's settings record type and its tests' fresh-install record and write rule are made from that
// copy, so a key, default or choice that changes here without it fails this test.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "page_lists.h"
#include "settings/commands.h"
#include "settings/store.h"
#include "settings/table.h"
#include "support/db_fixture.h"

namespace {

// How the page types a key's value.
std::string page_type(settings::Kind kind) {
    switch (kind) {
        case settings::Kind::choice:
        case settings::Kind::background:
        case settings::Kind::host_name:
            return "string";
        case settings::Kind::opacity:
            return "number";
        case settings::Kind::boolean:
            return "boolean";
        case settings::Kind::optional_integer:
            return "number | null";
        case settings::Kind::machine_name:
        case settings::Kind::color:
        case settings::Kind::region:
            return "string | null";
        case settings::Kind::sources:
            return "string[]";
        case settings::Kind::theme:
            return "Theme | null";
        case settings::Kind::string_list:
            return "string[] | null";
    }
    return "?";
}

class SettingsTable : public test_support::DbFixture {
  protected:
    // Each key of the record in order: its page type, its value on a fresh install, its choices and whether
    // settings_set writes it. The host name is the machine's own, so its default is left empty.
    nlohmann::ordered_json wanted() {
        const auto loaded = settings::load(*db_);
        EXPECT_TRUE(loaded);
        const auto fresh = loaded ? settings::to_json(*loaded) : nlohmann::ordered_json::object();
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (const auto& row : settings::kKeys) {
            const std::string key(row.key);
            auto& entry = out[key];
            entry["type"] = page_type(row.kind);
            entry["default"] = row.kind == settings::Kind::host_name
                                   ? nlohmann::ordered_json(row.default_text)
                                   : fresh.value(key, nlohmann::ordered_json());
            if (row.kind == settings::Kind::choice) {
                entry["choices"] = std::vector<std::string_view>(row.choices.begin(), row.choices.end());
            }
            entry["settable"] = row.settable;
        }
        return out;
    }
};

TEST_F(SettingsTable, PageCopyHoldsEveryKeyAsTheTableDoes) {
    const auto list = wanted();
    ASSERT_EQ(list.size(), settings::kKeyCount);
    page_lists::expect_page_copy(SETTINGS_JSON, list);
}

// A fresh install's record as the page copy states it: the defaults come from the stored-default texts.
TEST_F(SettingsTable, DefaultsAreTheFreshRecordsValues) {
    const auto list = wanted();
    EXPECT_EQ(list.at("theme_background_overlay_opacity").at("default"), 0.25);
    EXPECT_EQ(list.at("auto_update_check").at("default"), true);
    EXPECT_EQ(list.at("last_update_check_at").at("default"), nullptr);
    EXPECT_EQ(list.at("lighting_sources").at("default"),
              nlohmann::ordered_json::parse(R"(["icue","aura","chroma","govee","dualsense"])"));
    EXPECT_EQ(list.at("default_machine_name").at("default"), "");
    EXPECT_FALSE(list.at("steam_direct_updates").at("settable"));
}

}  // namespace
