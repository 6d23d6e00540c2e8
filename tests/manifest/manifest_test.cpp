// The page's command list (ui/src/platform/commands.json) against the real command rows: the page types its
// calls and its test bridge checks arguments from that list, so a drift between the two shows up here
// rather than as a refusal in the running program.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "account/features.h"
#include "db/db.h"
#include "lib/command_table.h"
#include "lib/module_deps.h"
#include "lighting/manager/handle.h"
#include "remote/remote.h"
#include "runtime/dispatch_texts.h"
#include "runtime/dispatcher.h"
#include "support/dispatch_call.h"
#include "support/fake_app.h"
#include "support/io_thread.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

nlohmann::ordered_json load_manifest() {
    const auto path = std::filesystem::path(COMMANDS_JSON);
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    return nlohmann::ordered_json::parse(in, nullptr, false);
}

std::string type_name(runtime::ArgType type) {
    switch (type) {
        case runtime::ArgType::text:
            return "text";
        case runtime::ArgType::boolean:
            return "boolean";
        case runtime::ArgType::u32:
            return "u32";
        case runtime::ArgType::u32_list:
            return "u32_list";
        case runtime::ArgType::enumeration:
            return "enum";
        case runtime::ArgType::json:
            return "json";
        case runtime::ArgType::record:
            return "record";
        case runtime::ArgType::record_list:
            return "record_list";
    }
    return "?";
}

// A row's argument list in the manifest's form.
nlohmann::ordered_json manifest_args(const runtime::CommandRow& row) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& arg : row.args) {
        nlohmann::ordered_json entry;
        entry["key"] = arg.key;
        entry["type"] = type_name(arg.type);
        if (arg.type == runtime::ArgType::enumeration) {
            entry["names"] = arg.names;
        }
        if (arg.optional) {
            entry["optional"] = true;
        }
        out.push_back(std::move(entry));
    }
    return out;
}

// A value the reader of `type` accepts, and one it refuses with the inner message given.
struct Probe {
    nlohmann::json good;
    nlohmann::json bad;  // null when every JSON value is accepted
    std::string refusal;
};

Probe probe_for(const runtime::ArgSpec& arg) {
    switch (arg.type) {
        case runtime::ArgType::text:
            return {"x", 5, "invalid type: integer `5`, expected a string"};
        case runtime::ArgType::boolean:
            return {true, "true", "invalid type: string \"true\", expected a boolean"};
        case runtime::ArgType::u32:
            return {1, -1, "invalid value: integer `-1`, expected u32"};
        case runtime::ArgType::u32_list:
            return {nlohmann::json::array({1}), 7, "invalid type: integer `7`, expected a sequence"};
        case runtime::ArgType::enumeration: {
            std::string listed;
            for (const auto name : arg.names) {
                listed += (listed.empty() ? "`" : ", `") + std::string(name) + "`";
            }
            return {std::string(arg.names.at(0)), "Play",
                    "unknown variant `Play`, expected one of " + listed};
        }
        default:
            // json, record and record_list: what the reader refuses is the subsystem's business.
            return {nlohmann::json::object(), nullptr, ""};
    }
}

class Manifest : public ::testing::Test {
  protected:
    Manifest() {
        auto db = db::open(home_.data_home() / "app");
        EXPECT_TRUE(db);
        if (db) {
            app_.states().manage(*db);
        }
        app_.states().manage(std::make_shared<account::PendingSignIn>());
        // Stopped: the remote rows read it before their arguments.
        app_.states().manage(std::make_shared<remote::Remote>(lib::remote_deps(long_lived_, app_)));
        // The lighting rows read it before their arguments; the account grants no feature, so the gate is
        // closed and nothing is ever sent.
        app_.states().manage(std::make_shared<lighting::manager::LightingHandle>(
            std::move(lighting_mailbox_.first), std::make_shared<lighting::manager::StatusCell>()));
        io_.start();  // asynchronous commands run on it
    }

    test_support::CallProbe::Reply call(const std::string& name, const nlohmann::json& args) {
        return test_support::call_and_wait(dispatcher_, name, args.dump());
    }

    nlohmann::ordered_json manifest_ = load_manifest();
    std::pair<lighting::manager::MsgChannel::Sender, lighting::manager::MsgChannel::Receiver>
        lighting_mailbox_ = lighting::manager::MsgChannel::make();
    test_support::TempHome home_;
    test_support::IoThread io_;
    test_support::FakeApp app_;
    test_support::TestObjects objects_;
    const lib::LongLived long_lived_ = objects_.long_lived();
    runtime::Dispatcher dispatcher_{lib::command_rows(long_lived_), app_, long_lived_.record, io_.executor()};
};

TEST_F(Manifest, EveryRowMatchesItsEntryAndEveryEntryHasARow) {
    ASSERT_TRUE(manifest_.is_object());
    std::set<std::string> in_table;
    for (const auto& row : dispatcher_.rows()) {
        const std::string name(row.name);
        EXPECT_TRUE(in_table.insert(name).second) << "two rows named " << name;
        ASSERT_TRUE(manifest_.contains(name)) << "row missing from the manifest: " << name;
        const auto& entry = manifest_.at(name);
        EXPECT_EQ(entry.at("mode"), row.mode() == runtime::CommandMode::sync ? "sync" : "async") << name;
        EXPECT_EQ(entry.at("args"), manifest_args(row)) << name;
    }
    for (const auto& [name, entry] : manifest_.items()) {
        EXPECT_TRUE(in_table.contains(name)) << name << " is in the manifest but has no row";
    }
}

// Each argument is probed without ever sending a complete valid set, so no command body runs: a required
// key left out must be refused by name, and a value of the wrong type must be refused with the reader's
// message for its type. Keys are given in the row's order, which is the reading order.
TEST_F(Manifest, EveryRowRefusesABadArgumentWithTheFrameworksText) {
    for (const auto& row : dispatcher_.rows()) {
        const std::string name(row.name);
        const auto refused_with = [&](const nlohmann::json& args, const std::string& text) {
            const auto reply = call(name, args);
            EXPECT_FALSE(reply.ok) << name;
            EXPECT_EQ(reply.json, nlohmann::json(text).dump()) << name << " with " << args.dump();
        };
        nlohmann::json sent = nlohmann::json::object();
        for (const auto& arg : row.args) {
            const std::string key(arg.key);
            const Probe probe = probe_for(arg);
            if (!arg.optional) {
                refused_with(sent, runtime::texts::invalid_args(
                                       name, key, runtime::texts::missing_required_key(name, key)));
            }
            if (!probe.bad.is_null()) {
                nlohmann::json wrong = sent;
                wrong[key] = probe.bad;
                refused_with(wrong, runtime::texts::invalid_args(name, key, probe.refusal));
            }
            sent[key] = probe.good;
        }
    }
    EXPECT_TRUE(objects_.log.lines().empty()) << "argument refusals are never recorded";
    EXPECT_TRUE(objects_.opener.opened.empty());
}

}  // namespace
