// The twelve lighting commands through a real dispatcher: their answers with the gate closed (what the
// program shows), and with it open their validation, writes, messages to the manager and recorded errors.
#include "lighting/commands.h"

#include <atomic>

#include <gtest/gtest.h>

#include "db/connection.h"
#include "lighting/manager/handle.h"
#include "lighting/manager/store.h"
#include "runtime/async/async.h"
#include "runtime/command/dispatcher.h"
#include "runtime/http/http_client.h"
#include "support/db_fixture.h"
#include "support/dispatch_call.h"
#include "support/fake_app.h"
#include "support/io_thread.h"

namespace {

using namespace lighting::manager;
using lighting::LightingSource;

// Answers are compared as text, so the order of the keys counts as well as their values.
constexpr std::string_view kEmptyStatus =
    R"({"active":null,"app_id":null,"theme":null,"color":null,"sources":[],"problems":[]})";
constexpr std::string_view kEmptyDiscovery =
    R"({"supported":false,"sources":[],"govee_groups":[],"govee_lan":[],"govee_key":false})";
// Colours in mixed case, with the keys in the order the program writes them, so the same text
// serves as an argument and as the expected answer.
constexpr std::string_view kTheme = R"({"effect":"cycle","colors":["#FF0000","#00ff00"],"brightness":80})";

// The test stands in for the manager: it holds the receiving end of the message channel and the
// status cell, while the commands see a LightingHandle as they would in the program. A call goes
// through the dispatcher to the command, and its effects are read from the database, the inbox and
// the list of recorded errors.
class LightingCommands : public test_support::DbFixture {
  protected:
    // The dispatcher member already exists by now, but the commands look up their states when
    // called, so registering the database and the handle here is early enough. The channel is made
    // here too, which is why inbox_ is an optional.
    void SetUp() override {
        DbFixture::SetUp();
        app_.states().manage(db_);
        auto [sender, inbox] = MsgChannel::make();
        inbox_.emplace(std::move(inbox));
        app_.states().manage(std::make_shared<LightingHandle>(std::move(sender), status_));
    }

    // Blocks until the reply is in, so the effects of a command can be checked on the next line.
    test_support::CallProbe::Reply call(const std::string& name, const std::string& args = "{}") {
        return test_support::call_and_wait(dispatcher_, name, args);
    }
    // The messages the commands sent since the last look.
    std::vector<LightingMsg> sent() { return inbox_->try_drain(); }
    // Errors reach the caller as JSON strings, quotes included: feature_off becomes "feature_off"
    // in quotation marks.
    static std::string text(std::string_view error) { return nlohmann::json(std::string(error)).dump(); }
    void expect_failure(const std::string& name, const std::string& args, std::string_view error) {
        const auto reply = call(name, args);
        EXPECT_FALSE(reply.ok) << name << " " << args;
        EXPECT_EQ(reply.json, text(error)) << name << " " << args;
    }
    void expect_null(const std::string& name, const std::string& args) {
        const auto reply = call(name, args);
        EXPECT_TRUE(reply.ok) << name << " " << args << ": " << reply.json;
        EXPECT_EQ(reply.json, "null") << name << " " << args;
    }

    // Written by the test thread and read by the commands on another thread, hence atomic. It
    // starts closed, and a test that needs it open says so.
    std::atomic<bool> gate_{false};
    std::vector<std::pair<std::string, std::string>> recorded_;
    std::mutex recorded_mutex_;
    test_support::IoThread io_;
    test_support::FakeApp app_;
    runtime::Runtime runtime_{runtime::RuntimeOptions{.io_threads = 1, .blocking_threads = 1}};
    runtime::HttpClient http_;
    std::optional<MsgChannel::Receiver> inbox_;
    std::shared_ptr<StatusCell> status_ = std::make_shared<StatusCell>();
    // The gate is passed as a function and not as a value, so setting gate_ in a test takes effect
    // although the commands were built earlier. Both lambdas capture this and use members declared
    // above, which therefore exist before the dispatcher and outlive it.
    runtime::Dispatcher dispatcher_{
        lighting::commands(lighting::Deps{[this] { return gate_.load(); }, runtime_, http_}), app_,
        [this](std::string_view code, std::string_view module) {
            std::lock_guard lock(recorded_mutex_);
            recorded_.emplace_back(code, module);
        },
        io_.executor()};
    // Declared last, so it starts after everything the io thread works with is built, and is
    // destroyed before any of it.
    test_support::IoThread::Running running_ = io_.start({runtime_, http_});
};

TEST_F(LightingCommands, WithTheGateClosedEveryCommandGivesItsFixedAnswerAndChangesNothing) {
    // A theme and a correction are stored around the gate first. The empty answers below then come
    // from the closed gate and not from an empty database.
    ASSERT_TRUE(lighting::store_app_theme(*db_, 730, lighting::theme_from_json_text(kTheme).value()));
    ASSERT_TRUE(
        lighting::store_calibration(*db_, {lighting::Correction{LightingSource::icue, "kb", 0, {1, 1, 1}}}));
    // A gain of 2 is outside the range 0 to 1 and would be refused as invalid_calibration with the
    // gate open. Getting feature_off shows that the gate is asked before the values are checked.
    const std::string bad_gain =
        R"({"corrections":[{"source":"icue","device_id":"kb","fan":0,"gain":[2,0,0]}]})";
    struct Case {
        std::string name, args;
        bool ok;
        std::string answer;
    };
    // Reads answer with their empty form, and writes and the preview fail with feature_off.
    // lighting_select and lighting_calibrate answer null as if they had worked, though nothing is
    // sent. The final case lacks a required key and gets the argument error even now, since
    // arguments are parsed before the command can look at the gate.
    const std::vector<Case> cases = {
        {"lighting_discover", "{}", true, std::string(kEmptyDiscovery)},
        {"lighting_govee_key_set", R"({"key":"abc"})", false, text("feature_off")},
        {"lighting_auto_palette", R"({"appId":730})", true, "null"},
        {"lighting_wallpaper_colors", "{}", true, "[]"},
        {"lighting_calibration_get", "{}", true, "[]"},
        {"lighting_calibration_set", bad_gain, false, text("feature_off")},
        {"lighting_calibration_set", R"({"corrections":[]})", false, text("feature_off")},
        {"lighting_calibrate", R"({"view":{"color":"#ffffff","corrections":[]}})", true, "null"},
        {"lighting_theme_get", R"({"appId":730})", true, "null"},
        {"lighting_theme_set", R"({"appId":730,"theme":null})", false, text("feature_off")},
        {"lighting_theme_set", R"({"appId":730,"theme":{"effect":"static","colors":[],"brightness":1}})",
         false, text("feature_off")},
        {"lighting_preview", std::string(R"({"theme":)") + std::string(kTheme) + "}", false,
         text("feature_off")},
        {"lighting_select", R"({"appId":730})", true, "null"},
        {"lighting_status", "{}", true, std::string(kEmptyStatus)},
        {"lighting_preview", "{}", false,
         text("invalid args `theme` for command `lighting_preview`: command lighting_preview missing "
              "required key "
              "theme")},
    };
    for (const auto& c : cases) {
        const auto reply = call(c.name, c.args);
        EXPECT_EQ(reply.ok, c.ok) << c.name << " " << c.args;
        EXPECT_EQ(reply.json, c.answer) << c.name << " " << c.args;
    }
    EXPECT_TRUE(sent().empty()) << "nothing reaches the manager";
    // Two of the refused calls asked to clear exactly this data, one with a null theme for 730 and
    // one with an empty list of corrections, so finding both still here shows that the refusal
    // came before the write.
    EXPECT_EQ(lighting::load_app_theme(*db_, 730), lighting::theme_from_json_text(kTheme).value());
    EXPECT_EQ(lighting::load_calibration(*db_).size(), 1U);
    EXPECT_TRUE(recorded_.empty());
}

TEST_F(LightingCommands, CalibrationIsCheckedAndReplacedWhole) {
    gate_ = true;
    // A correction may be written as an object or as an array of the same fields in order: source,
    // device, fan, gain. Both forms are mixed in one list here. The gains 0.5 and 0.25 are exact
    // in binary, so they come back as the same text.
    const std::string first =
        R"({"corrections":[{"source":"icue","device_id":"kb","fan":0,"gain":[1,0.5,0.25]},)"
        R"(["aura","mb",2,[0,0,1]]]})";
    expect_null("lighting_calibration_set", first);
    EXPECT_EQ(sent().size(), 1U);
    const std::string stored = R"([{"source":"aura","device_id":"mb","fan":2,"gain":[0.0,0.0,1.0]},)"
                               R"({"source":"icue","device_id":"kb","fan":0,"gain":[1.0,0.5,0.25]}])";
    EXPECT_EQ(call("lighting_calibration_get").json, stored) << "ordered by source name";

    // 1.0001 is just above the upper limit of 1, and that one channel refuses the whole call,
    // leaving the two stored rows as they were.
    expect_failure("lighting_calibration_set",
                   R"({"corrections":[{"source":"chroma","device_id":"k","fan":0,"gain":[1,1.0001,1]}]})",
                   "invalid_calibration");
    EXPECT_EQ(call("lighting_calibration_get").json, stored);

    // Source, device and fan together form the key, so these two rows collide. The icue and aura
    // rows are gone afterwards because a write replaces the whole set and does not merge into it.
    expect_null("lighting_calibration_set",
                R"({"corrections":[["dualsense","pad",0,[1,0,0]],["dualsense","pad",0,[0,1,0]]]})");
    EXPECT_EQ(call("lighting_calibration_get").json,
              R"([{"source":"dualsense","device_id":"pad","fan":0,"gain":[0.0,1.0,0.0]}])")
        << "the later of two rows with one key stays";
    expect_null("lighting_calibration_set", R"({"corrections":[]})");
    EXPECT_EQ(call("lighting_calibration_get").json, "[]");
    // The first write's message was drained above, so these two belong to the dualsense list and
    // the empty list.
    EXPECT_EQ(sent().size(), 2U) << "one Reload per successful write, none for the refused one";
    EXPECT_TRUE(recorded_.empty());
}

TEST_F(LightingCommands, AFailedWriteIsRecordedOnceAndSendsNothing) {
    gate_ = true;
    // Dropping the table is a sure way to make the write fail. Even an empty list fails, because
    // the old rows have to be cleared.
    ASSERT_TRUE(db_->with([](db::Connection& c) { return c.exec("DROP TABLE lighting_calibration"); }));
    expect_failure("lighting_calibration_set", R"({"corrections":[]})", "db_error");
    ASSERT_TRUE(db_->with([](db::Connection& c) { return c.exec("DROP TABLE game_lighting"); }));
    // A missing theme is accepted here and treated like null, unlike in lighting_preview, where
    // the key is required. The call therefore gets as far as the database and fails there.
    expect_failure("lighting_theme_set", R"({"appId":1})", "db_error");
    EXPECT_EQ(recorded_, (std::vector<std::pair<std::string, std::string>>{{"db_error", "lighting"},
                                                                           {"db_error", "lighting"}}));
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(call("lighting_calibration_get").json, "[]") << "a failed read gives the empty list";
    EXPECT_EQ(call("lighting_theme_get", R"({"appId":1})").json, "null");
}

TEST_F(LightingCommands, ThemesRoundTripAndInvalidOnesAreRefusedOrIgnored) {
    gate_ = true;
    expect_null("lighting_theme_set", std::string(R"({"appId":730,"theme":)") + std::string(kTheme) + "}");
    // Equal to the input text, so the case of "#FF0000" survives storage and colours are not
    // normalised.
    EXPECT_EQ(call("lighting_theme_get", R"({"appId":730})").json, kTheme)
        << "no vividness when none was given";
    const std::string vivid =
        R"({"effect":"static","colors":["#123456"],"brightness":100,"vividness":"vivid"})";
    expect_null("lighting_theme_set", R"({"appId":730,"theme":)" + vivid + "}");
    EXPECT_EQ(call("lighting_theme_get", R"({"appId":730})").json, vivid);
    EXPECT_EQ(sent().size(), 2U);

    // Each colour is well formed and the brightness of 100 is allowed, so the four colours are the
    // reason for the refusal. The theme stored before must survive it.
    expect_failure(
        "lighting_theme_set",
        R"({"appId":730,"theme":{"effect":"static","colors":["#000000","#000000","#000000","#000000"],)"
        R"("brightness":100}})",
        "invalid_theme");
    EXPECT_EQ(call("lighting_theme_get", R"({"appId":730})").json, vivid);
    expect_null("lighting_theme_set", R"({"appId":730,"theme":null})");
    EXPECT_EQ(call("lighting_theme_get", R"({"appId":730})").json, "null");

    // Written with SQL because the command would refuse a brightness of 150. The check is made
    // again on reading, and a bad stored theme reads as none without being recorded as an error.
    ASSERT_TRUE(db_->with([](db::Connection& c) {
        return c.exec(R"(INSERT INTO game_lighting (app_id, theme_json, updated_at) VALUES )"
                      R"((9, '{"effect":"static","colors":["#000000"],"brightness":150}', 1))");
    }));
    EXPECT_EQ(call("lighting_theme_get", R"({"appId":9})").json, "null") << "a stored invalid theme";
    EXPECT_TRUE(recorded_.empty());
}

TEST_F(LightingCommands, PreviewSelectAndCalibrateReachTheManager) {
    gate_ = true;
    // The short form "#fff" is not accepted as a colour. The check comes before the send, so the
    // manager gets no message for it.
    expect_failure("lighting_preview", R"({"theme":{"effect":"static","colors":["#fff"],"brightness":100}})",
                   "invalid_theme");
    EXPECT_TRUE(sent().empty());
    expect_null("lighting_preview", std::string(R"({"theme":)") + std::string(kTheme) + "}");
    // A null id is a valid choice and reaches the manager as an empty optional, not as app 0.
    expect_null("lighting_select", R"({"appId":null})");
    expect_null("lighting_select", R"({"appId":440})");
    expect_null("lighting_calibrate", R"({"view":{"color":"nope","corrections":[],"only":null}})");
    expect_null("lighting_calibrate", "{}");
    // All five are drained in one go, so their positions also prove that they arrive in the order
    // of the calls. std::get throws if a message is of another kind than expected.
    auto messages = sent();
    // Has to be an ASSERT, since the lines below index up to 4.
    ASSERT_EQ(messages.size(), 5U);
    EXPECT_EQ(std::get<Preview>(messages[0]).theme, lighting::theme_from_json_text(kTheme).value());
    EXPECT_EQ(std::get<Select>(messages[1]).app_id, std::nullopt);
    EXPECT_EQ(std::get<Select>(messages[2]).app_id, 440U);
    EXPECT_EQ(std::get<Calibrate>(messages[3]).view->color, "nope") << "passed on unchecked";
    EXPECT_FALSE(std::get<Calibrate>(messages[4]).view.has_value());
}

TEST_F(LightingCommands, TheGoveeKeyIsNeverKeptAndDiscoveryStaysEmpty) {
    gate_ = true;
    // A key, a null and no key at all get the same answer. With the gate open it is "unsupported",
    // where the closed gate gave "feature_off".
    for (const auto* args : {R"({"key":"secret-key"})", R"({"key":null})", "{}"}) {
        expect_failure("lighting_govee_key_set", args, "unsupported");
    }
    EXPECT_TRUE(sent().empty()) << "no Reload without a stored key";
    EXPECT_EQ(call("lighting_discover").json, kEmptyDiscovery);
    EXPECT_EQ(call("lighting_wallpaper_colors").json, "[]");
    EXPECT_TRUE(recorded_.empty());
}

TEST_F(LightingCommands, StatusCopiesWhatTheManagerPublished) {
    // The gate stays closed in this test, so the status command answers from the shared cell
    // whatever the gate says. The empty status seen in the closed-gate test is what the cell holds
    // before anything is published.
    LightingStatus status;
    status.active = "game";
    status.app_id = 570;
    status.theme = lighting::theme_from_json_text(kTheme).value();
    status.color = "#cc0000";
    status.sources = {LightingSource::chroma};
    // The reason comes first in the struct but second in the JSON, so the two orders differ on
    // purpose in the expected text.
    status.problems = {Problem{"needs the vendor service", LightingSource::chroma}};
    status_->publish(status);
    EXPECT_EQ(
        call("lighting_status").json,
        std::string(R"({"active":"game","app_id":570,"theme":)") + std::string(kTheme) +
            R"(,"color":"#cc0000","sources":["chroma"],"problems":[{"source":"chroma","reason":"needs the )"
            R"(vendor service"}]})");
}

// Rows as another version of the program or a hand edit could have left them.
TEST_F(LightingCommands, StoredCalibrationRowsAreSkippedOneByOneOrRefusedWhole) {
    struct Case {
        std::string extra_row;
        std::size_t loaded;  // with the one good row
    };
    // An unknown source or a gain outside 0 to 1 costs just that row, so the good one still loads.
    // A value of the wrong type, or a fan that does not fit, empties the whole result: 4294967296
    // is 2^32, one more than an unsigned 32-bit number can hold. The first case adds no row and
    // gives the baseline of 1.
    const std::vector<Case> cases = {
        {"", 1},
        {"('hue', 'x', 0, 1, 1, 1)", 1},
        {"('icue', 'x', 0, 1.5, 1, 1)", 1},
        {"('icue', 'x', 0, 1, -0.1, 1)", 1},
        {"('icue', 'x', 0, 1, 1, 1)", 2},
        {"('icue', 'x', 'one', 1, 1, 1)", 0},
        {"('icue', 'x', -1, 1, 1, 1)", 0},
        {"('icue', 'x', 4294967296, 1, 1, 1)", 0},
        {"('icue', 'x', 0, 'bright', 1, 1)", 0},
        {"('icue', 'x', 1.5, 1, 1, 1)", 0},
    };
    for (const auto& c : cases) {
        // Storing replaces the whole table, so the extra row of the previous case is gone and each
        // case starts from the single good row.
        ASSERT_TRUE(lighting::store_calibration(
            *db_, {lighting::Correction{LightingSource::aura, "a", 0, {1, 1, 1}}}));
        if (!c.extra_row.empty()) {
            // Inserted with SQL, as store_calibration takes typed corrections and could not carry
            // a text or a fraction as the fan.
            ASSERT_TRUE(db_->with([&](db::Connection& conn) {
                return conn.exec("INSERT INTO lighting_calibration VALUES " + c.extra_row);
            }));
        }
        EXPECT_EQ(lighting::load_calibration(*db_).size(), c.loaded) << c.extra_row;
    }
}

}  // namespace
