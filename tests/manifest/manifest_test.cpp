// The page's command list (ui/src/platform/commands.json) against the real command rows: the page types its
// calls and their replies and its test bridge checks arguments from that list, so a drift between the two
// shows up here rather than as a refusal in the running program.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "account/features.h"
#include "db/db.h"
#include "lib/command_table.h"
#include "lib/module_deps.h"
#include "lighting/manager/handle.h"
#include "page_lists.h"
#include "remote/remote.h"
#include "runtime/command/dispatch_texts.h"
#include "runtime/command/dispatcher.h"
#include "support/dispatch_call.h"
#include "support/fake_app.h"
#include "support/io_thread.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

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

// The command list that the rows give, in table order.
nlohmann::ordered_json wanted_manifest(const std::vector<runtime::CommandRow>& rows) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& row : rows) {
        out[std::string(row.name)] = {{"mode", row.mode() == runtime::CommandMode::sync ? "sync" : "async"},
                                      {"reply", row.reply},
                                      {"args", manifest_args(row)}};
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
    }

    test_support::CallProbe::Reply call(const std::string& name, const nlohmann::json& args) {
        return test_support::call_and_wait(dispatcher_, name, args.dump());
    }

    std::pair<lighting::manager::MsgChannel::Sender, lighting::manager::MsgChannel::Receiver>
        lighting_mailbox_ = lighting::manager::MsgChannel::make();
    test_support::TempHome home_;
    test_support::IoThread io_;
    test_support::FakeApp app_;
    test_support::TestObjects objects_;
    const lib::LongLived long_lived_ = objects_.long_lived();
    runtime::Dispatcher dispatcher_{lib::command_rows(long_lived_), app_, long_lived_.record, io_.executor()};
    // Asynchronous commands run on it.
    test_support::IoThread::Running running_ = io_.start({objects_.reach()});
};

TEST_F(Manifest, HoldsEveryRowAndNothingElse) {
    std::set<std::string> names;
    for (const auto& row : dispatcher_.rows()) {
        EXPECT_TRUE(names.insert(std::string(row.name)).second) << "two rows named " << row.name;
        EXPECT_FALSE(row.reply.empty()) << row.name << " names no reply type";
    }
    page_lists::expect_page_copy(COMMANDS_JSON, wanted_manifest(dispatcher_.rows()));
}

// The comparison itself, on lists planted with one fault each: every fault is found, and named by its
// command.
TEST_F(Manifest, ComparisonFindsEachPlantedDifference) {
    const auto wanted = wanted_manifest(dispatcher_.rows());
    ASSERT_TRUE(wanted.contains("library_get"));
    EXPECT_TRUE(page_lists::differences(wanted, wanted).empty());
    const auto planted = [&](auto plant) {
        auto present = wanted;
        plant(present);
        return page_lists::differences(wanted, present);
    };
    struct Case {
        std::string what;
        std::function<void(nlohmann::ordered_json&)> plant;
        std::string told;
    };
    const std::vector<Case> cases = {
        {"another reply type", [](auto& list) { list["library_get"]["reply"] = "LibraryResult[]"; },
         "differs library_get: wanted {\"mode\": \"async\", \"reply\": \"LibraryResult\", \"args\": "
         "[{\"key\": \"forceRefresh\", \"type\": \"boolean\"}]}"},
        {"another mode", [](auto& list) { list["library_get"]["mode"] = "sync"; }, "differs library_get"},
        {"an argument of another type", [](auto& list) { list["library_get"]["args"][0]["type"] = "text"; },
         "differs library_get"},
        {"an entry left out", [](auto& list) { list.erase("library_get"); }, "missing library_get: {"},
        {"an entry without a row", [](auto& list) { list["library_set"] = list["library_get"]; },
         "no such entry in the program: library_set"},
    };
    for (const auto& c : cases) {
        const auto found = planted(c.plant);
        ASSERT_EQ(found.size(), 1U) << c.what;
        EXPECT_TRUE(found[0].starts_with(c.told)) << c.what << ": " << found[0];
    }
    EXPECT_EQ(page_lists::differences(wanted, nlohmann::ordered_json()).size(), 1U) << "an unreadable file";
}

// The written list is the page file's form, one entry a line, and reads back as the list it was written from.
TEST_F(Manifest, WrittenListReadsBackUnchanged) {
    nlohmann::ordered_json list = nlohmann::ordered_json::object();
    list["ping"] = {{"mode", "sync"}, {"reply", "PingAnswer"}, {"args", nlohmann::ordered_json::array()}};
    list["poll_get"] = {
        {"mode", "async"}, {"reply", "Poll"}, {"args", {{{"key", "pollId"}, {"type", "text"}}}}};
    EXPECT_EQ(page_lists::file_text(list),
              "{\n"
              "  \"ping\": {\"mode\": \"sync\", \"reply\": \"PingAnswer\", \"args\": []},\n"
              "  \"poll_get\": {\"mode\": \"async\", \"reply\": \"Poll\", \"args\": [{\"key\": \"pollId\", "
              "\"type\": \"text\"}]}\n"
              "}\n");
    // In the test's own folder: a run beside it writes the build folder's files too.
    const auto planted = home_.root() / "planted.json";
    page_lists::write_list(planted, list);
    EXPECT_EQ(page_lists::read(planted), list);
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
