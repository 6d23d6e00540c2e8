// The dispatcher over a table of probe commands: argument reading, the exact framework texts, the error
// convention, answered-once, the sync/async modes and the exit's stop of the calls in flight.
#include "runtime/command/dispatcher.h"

#include <array>
#include <functional>
#include <map>
#include <stdexcept>
#include <thread>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "runtime/async/component.h"
#include "runtime/async/task_group.h"
#include "runtime/command/invocation.h"
#include "support/fake_app.h"
#include "support/io_thread.h"

namespace {

namespace asio = boost::asio;
using runtime::Answer;
using runtime::Invocation;
using test_support::CallProbe;

// The declaration order is part of the test: echo_enum answers with the enumerator's integer
// value, so "play" must stay 0 and "controller" must stay 6.
enum class Action { play, news, details, install, downloads, uninstall, controller };
// The order of these pairs is also the order in which an unknown variant's refusal lists the
// accepted names, so enum_list in the argument test must change together with this table.
constexpr std::array<std::pair<std::string_view, Action>, 7> kActionNames = {
    {{"play", Action::play},
     {"news", Action::news},
     {"details", Action::details},
     {"install", Action::install},
     {"downloads", Action::downloads},
     {"uninstall", Action::uninstall},
     {"controller", Action::controller}}};

// Empty because only its presence counts: state_then_arg asks whether a FakeDb is managed and
// reads nothing from it.
struct FakeDb {};

// Async calls wait on a gate that the test opens, so their completion order is the test's choice.
struct Gates {
    // Timers and posted cancels both use this executor, so it has to be the one whose thread runs
    // the waiting calls.
    explicit Gates(asio::any_io_executor executor) : executor_(std::move(executor)) {}
    // Creates the timer on first use, so it does not matter whether the waiting call or the opener
    // names the id first. The returned reference is used after the lock is released; that holds
    // because entries are never erased and each timer sits in its own allocation.
    asio::steady_timer& gate(std::uint32_t id) {
        std::lock_guard lock(mutex);
        auto& slot = timers[id];
        if (!slot) {
            // An expiry at the far end of the clock means the wait does not end by time, only by
            // cancel.
            slot = std::make_unique<asio::steady_timer>(executor_, asio::steady_timer::time_point::max());
        }
        return *slot;
    }
    // Posts the cancel instead of calling it here, because a timer must not be touched from the
    // test's thread while the io thread waits on it. Cancel wakes only waits that are already
    // pending and leaves no open state behind, so a gate has to be opened after its call was
    // dispatched. The handler keeps a raw this, so the Gates object must outlive it.
    void open(std::uint32_t id) {
        asio::post(executor_, [this, id] { gate(id).cancel(); });
    }
    std::mutex mutex;  // guards timers
    std::map<std::uint32_t, std::unique_ptr<asio::steady_timer>> timers;

  private:
    asio::any_io_executor executor_;
};

// Passes a read error on unchanged, so the refusal text that reaches the caller is the one the
// argument reader produced. A value goes back as JSON, which lets the cases compare what was read
// with what was sent.
template <class T>
Answer echo(const runtime::Input<T>& input) {
    if (!input) {
        return std::unexpected(input.error());
    }
    return nlohmann::ordered_json(*input);
}

Answer echo_bool(Invocation& call) {
    return echo(call.boolean("flag"));
}
Answer echo_u32(Invocation& call) {
    return echo(call.u32("appId"));
}
Answer echo_list(Invocation& call) {
    return echo(call.u32_list("appIds"));
}
Answer echo_text(Invocation& call) {
    return echo(call.text("input"));
}
// The result has two layers: the outer one tells whether reading failed, the inner one whether a
// value was given. An absent key and an explicit null both end as the JSON null, while a wrong
// type such as "440" is still a refusal.
Answer echo_opt(Invocation& call) {
    const auto id = call.optional_u32("appId");
    if (!id) {
        return std::unexpected(id.error());
    }
    // The first star unwraps the successful read, the second the optional inside it.
    return *id ? nlohmann::ordered_json(**id) : nlohmann::ordered_json(nullptr);
}
Answer echo_enum(Invocation& call) {
    const auto action = call.enumeration<Action>("action", kActionNames);
    if (!action) {
        return std::unexpected(action.error());
    }
    // Answers with the number rather than the name, so a table that paired a name with the wrong
    // enumerator would show up in the result.
    return static_cast<int>(*action);
}
Answer no_args(Invocation&) {
    return "done";
}
// Reads the state first and the argument second, as commands with several inputs do.
Answer state_then_arg(Invocation& call) {
    // Returning here leaves the argument unread. When both the state and forgetApiKey are missing,
    // the caller therefore gets the text about the state.
    const auto db = call.state<FakeDb>("db");
    if (!db) {
        return std::unexpected(db.error());
    }
    return echo(call.boolean("forgetApiKey"));
}
// Serves two rows, fails_db with the module "auth" and fails_dash with an empty one, so the same
// failure shows both the recorded and the unrecorded outcome.
Answer fails_db(Invocation&) {
    return std::unexpected(runtime::module_failure("db_error"));
}
// Unlike module_failure, a refusal is expected to reach the caller without leaving a line in the
// log, although its row names a module.
Answer fails_validation(Invocation&) {
    return std::unexpected(runtime::refusal("invalid_steam_id"));
}
Answer fails_umbrella(Invocation&) {
    // The two codes go different ways: the caller is rejected with the first, steam_io_error, and
    // the log gets the second, steam_cdp_error.
    return std::unexpected(runtime::Failure{"steam_io_error", "steam_cdp_error"});
}
Answer throws(Invocation&) {
    // The text "boom" must not reach the caller; the expected rejection is the fixed code
    // internal_error.
    throw std::runtime_error("boom");
}
Answer bad_utf8(Invocation&) {
    // A lone byte E9 is not valid UTF-8. The JSON value stores it unchecked, so the problem first
    // appears when the answer is serialized.
    return nlohmann::ordered_json("Caf\xE9");
}

// Takes the Invocation by value so that the coroutine frame owns it. The body is suspended long
// after dispatch has returned, when a reference to the dispatcher's object could dangle.
asio::awaitable<Answer> gated(Invocation call) {
    // The argument is read before the state, so a call without "gate" is refused even in a test
    // that manages no Gates.
    const auto id = call.u32("gate");
    if (!id) {
        co_return std::unexpected(id.error());
    }
    const auto gates = call.state<Gates>("gates");
    if (!gates) {
        co_return std::unexpected(gates.error());
    }
    boost::system::error_code ignored;
    // Opening the gate cancels the timer, which completes the wait with an error. Redirecting that
    // error into a variable keeps it from being thrown, so the opened gate counts as the normal
    // way on.
    co_await (*gates)->gate(*id).async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    co_return nlohmann::ordered_json(*id);
}
// Waits until its task is stopped, which ends the wait with an error.
asio::awaitable<Answer> waits_for_stop(Invocation) {
    asio::steady_timer never(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
    // No redirect_error here: the cancelled wait throws out of the body, and "woken" is not
    // returned. The body thus ends by exception, the counterpart to fails_when_stopped, which ends
    // by a returned failure.
    co_await never.async_wait(asio::use_awaitable);
    co_return "woken";
}
// Fails once its task is stopped, as a body does whose request the stop cancelled.
asio::awaitable<Answer> fails_when_stopped(Invocation) {
    asio::steady_timer never(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
    boost::system::error_code ended;
    // Catches the cancellation as an error code so that the body runs on and returns a failure of
    // its own. That failure looks like an ordinary network_error, and the exit test checks that it
    // is not treated as one.
    co_await never.async_wait(asio::redirect_error(asio::use_awaitable, ended));
    co_return std::unexpected(runtime::module_failure("network_error"));
}
// Waits at gate 9 where no stop reaches it, as a blocking job on the pool does.
asio::awaitable<Answer> deaf_until_opened(Invocation call) {
    const auto gates = call.state<Gates>("gates");
    if (!gates) {
        co_return std::unexpected(gates.error());
    }
    boost::system::error_code ignored;
    // Binding an empty cancellation slot takes the place of the one the coroutine would hand to
    // the wait, so cancelling the task does not reach the timer. Only opening gate 9, which
    // cancels the timer itself, ends it.
    co_await (*gates)->gate(9).async_wait(asio::bind_cancellation_slot(
        asio::cancellation_slot(), asio::redirect_error(asio::use_awaitable, ignored)));
    co_return "opened";
}
asio::awaitable<Answer> async_throws(Invocation) {
    throw std::logic_error("async boom");
    // Not reached, but needed: the co_return makes this function a coroutine. Without it the
    // exception would leave the plain call, before any awaitable existed.
    co_return nullptr;
}
asio::awaitable<Answer> async_fails(Invocation) {
    // Fails without waiting on anything, so the failure path of an async row is tested apart from
    // suspension.
    co_return std::unexpected(runtime::module_failure("network_error"));
}

// The third column is the module under which a row's failures are recorded. With an empty module a
// returned failure such as fails_dash leaves no line, while an exception, as in throws_dash, is
// still recorded, under "commands". The table is built anew for each dispatcher.
std::vector<runtime::CommandRow> probe_rows() {
    return {
        runtime::sync_row("echo_bool", "unknown", "library", {}, echo_bool),
        runtime::sync_row("echo_u32", "unknown", "library", {}, echo_u32),
        runtime::sync_row("echo_list", "unknown", "library", {}, echo_list),
        runtime::sync_row("echo_text", "unknown", "group", {}, echo_text),
        runtime::sync_row("echo_opt", "unknown", "", {}, echo_opt),
        runtime::sync_row("echo_enum", "unknown", "commands", {}, echo_enum),
        runtime::sync_row("no_args", "unknown", "", {}, no_args),
        runtime::sync_row("state_then_arg", "unknown", "auth", {}, state_then_arg),
        runtime::sync_row("fails_db", "unknown", "auth", {}, fails_db),
        runtime::sync_row("fails_dash", "unknown", "", {}, fails_db),
        runtime::sync_row("fails_validation", "unknown", "commands", {}, fails_validation),
        runtime::sync_row("fails_umbrella", "unknown", "steam_cdp", {}, fails_umbrella),
        runtime::sync_row("throws", "unknown", "group", {}, throws),
        runtime::sync_row("throws_dash", "unknown", "", {}, throws),
        runtime::sync_row("bad_utf8", "unknown", "", {}, bad_utf8),
        runtime::async_row("gated", "unknown", "", {}, gated),
        runtime::async_row("async_throws", "unknown", "polls", {}, async_throws),
        runtime::async_row("async_fails", "unknown", "library", {}, async_fails),
        runtime::async_row("waits_for_stop", "unknown", "polls", {}, waits_for_stop),
        runtime::async_row("deaf_until_opened", "unknown", "polls", {}, deaf_until_opened),
        runtime::async_row("fails_when_stopped", "unknown", "library", {}, fails_when_stopped),
    };
}

// Member order matters: the dispatcher is given the app, the executor and a callback that writes
// to log_, so those three are declared before it and are destroyed after it.
class DispatcherTest : public ::testing::Test {
  protected:
    DispatcherTest()
        : dispatcher_(
              probe_rows(), app_,
              [this](std::string_view code, std::string_view module) { log_(code, module); },
              io_.executor()) {}

    // The io thread runs only in tests that ask for it. Tests of sync rows leave it off, which
    // shows that their answers need no other thread.
    void start_runtime() { running_.emplace(io_.start()); }
    // The io thread stops before any member of this fixture or of one derived from it goes.
    void TearDown() override { running_.reset(); }

    // Dispatches one call and returns its only reply (failing the test when there is not exactly one).
    CallProbe::Reply run(runtime::CommandCall call, CallProbe& probe) {
        dispatcher_.dispatch(std::move(call));
        const auto replies = probe.replies();
        EXPECT_EQ(replies.size(), 1U);
        // The count check above is not fatal, so an empty list gets this far; the default reply
        // avoids calling front() on it.
        return replies.empty() ? CallProbe::Reply{} : replies.front();
    }

    test_support::IoThread io_;
    test_support::FakeApp app_;
    test_support::RecordLog log_;
    runtime::Dispatcher dispatcher_;
    std::optional<test_support::IoThread::Running> running_;
};

// Rejections arrive as JSON too, so an expected text has to be quoted and escaped before it is
// compared: db_error becomes "db_error" in quotes, and inner quotes gain backslashes.
std::string json_string(const std::string& text) {
    return nlohmann::json(text).dump();
}

TEST_F(DispatcherTest, ReadsArgumentsAndRefusesWithTheFrameworkTexts) {
    struct Case {
        std::string command;
        // True sends the payload as raw bytes, false as JSON text.
        bool bytes;
        std::string payload;
        bool ok;
        std::string answer;  // the JSON result, or the rejection text
    };
    const std::string enum_list =
        "expected one of `play`, `news`, `details`, `install`, `downloads`, `uninstall`, `controller`";
    // The u32 rows sit on the limits: 4294967295 is the last value accepted, 4294967296 and -1 are
    // refused as invalid values, and 1.0 is refused as a wrong type although it is a whole number.
    // An array, a bare 5 or text that is no JSON counts as having no keys, so a required key is
    // missing and an optional one is null. A bytes payload is refused even for an optional key,
    // but a command that reads nothing accepts it.
    const std::vector<Case> cases = {
        {"echo_bool", false, R"({"flag":true})", true, "true"},
        {"echo_bool", false, R"({"flag":false,"other":1})", true, "false"},
        {"echo_bool", false, "{}", false,
         "invalid args `flag` for command `echo_bool`: command echo_bool missing required key flag"},
        {"echo_bool", false, R"({"flag":"true"})", false,
         "invalid args `flag` for command `echo_bool`: invalid type: string \"true\", expected a boolean"},
        {"echo_bool", false, R"({"flag":null})", false,
         "invalid args `flag` for command `echo_bool`: invalid type: null, expected a boolean"},
        {"echo_bool", false, R"([true])", false,
         "invalid args `flag` for command `echo_bool`: command echo_bool missing required key flag"},
        {"echo_bool", false, "not json", false,
         "invalid args `flag` for command `echo_bool`: command echo_bool missing required key flag"},
        {"echo_bool", true, "\x01\x02", false,
         "command echo_bool expected a value for key flag but the IPC call used a bytes payload"},
        {"echo_u32", false, R"({"appId":0})", true, "0"},
        {"echo_u32", false, R"({"appId":4294967295})", true, "4294967295"},
        {"echo_u32", false, R"({"appId":-1})", false,
         "invalid args `appId` for command `echo_u32`: invalid value: integer `-1`, expected u32"},
        {"echo_u32", false, R"({"appId":4294967296})", false,
         "invalid args `appId` for command `echo_u32`: invalid value: integer `4294967296`, expected u32"},
        {"echo_u32", false, R"({"appId":1.5})", false,
         "invalid args `appId` for command `echo_u32`: invalid type: floating point `1.5`, expected u32"},
        {"echo_u32", false, R"({"appId":1.0})", false,
         "invalid args `appId` for command `echo_u32`: invalid type: floating point `1.0`, expected u32"},
        {"echo_u32", false, R"({"appId":"7"})", false,
         "invalid args `appId` for command `echo_u32`: invalid type: string \"7\", expected u32"},
        {"echo_list", false, R"({"appIds":[]})", true, "[]"},
        {"echo_list", false, R"({"appIds":[10,20]})", true, "[10,20]"},
        {"echo_list", false, R"({"appIds":[10,-1]})", false,
         "invalid args `appIds` for command `echo_list`: invalid value: integer `-1`, expected u32"},
        {"echo_list", false, R"({"appIds":10})", false,
         "invalid args `appIds` for command `echo_list`: invalid type: integer `10`, expected a sequence"},
        {"echo_text", false, R"({"input":"gaben"})", true, "\"gaben\""},
        {"echo_text", false, R"({"input":76561197960287930})", false,
         "invalid args `input` for command `echo_text`: invalid type: integer `76561197960287930`, expected "
         "a "
         "string"},
        {"echo_opt", false, "{}", true, "null"},
        {"echo_opt", false, R"({"appId":null})", true, "null"},
        {"echo_opt", false, "5", true, "null"},
        {"echo_opt", false, R"({"appId":440})", true, "440"},
        {"echo_opt", false, R"({"appId":"440"})", false,
         "invalid args `appId` for command `echo_opt`: invalid type: string \"440\", expected u32"},
        {"echo_opt", true, "", false,
         "command echo_opt expected a value for key appId but the IPC call used a bytes payload"},
        {"echo_enum", false, R"({"action":"controller"})", true, "6"},
        {"echo_enum", false, R"({"action":"play"})", true, "0"},
        {"echo_enum", false, R"({"action":"Play"})", false,
         "invalid args `action` for command `echo_enum`: unknown variant `Play`, " + enum_list},
        {"echo_enum", false, R"({"action":"launch"})", false,
         "invalid args `action` for command `echo_enum`: unknown variant `launch`, " + enum_list},
        {"echo_enum", false, R"({"action":1})", false,
         "invalid args `action` for command `echo_enum`: invalid type: integer `1`, expected variant "
         "identifier"},
        {"no_args", true, "\xFF\x00raw", true, "\"done\""},
        {"no_args", false, "[1,2]", true, "\"done\""},
    };
    for (const auto& c : cases) {
        // A new probe for each case keeps the reply count in run at one per call.
        CallProbe probe;
        const auto reply =
            run(c.bytes ? probe.bytes_call(c.command, c.payload) : probe.call(c.command, c.payload), probe);
        EXPECT_EQ(reply.ok, c.ok) << c.command << " " << c.payload;
        // A success is compared as the JSON it is; a rejection is first turned into a JSON string.
        EXPECT_EQ(reply.json, c.ok ? c.answer : json_string(c.answer)) << c.command << " " << c.payload;
    }
    EXPECT_TRUE(log_.lines().empty()) << "framework refusals are never recorded";
}

TEST_F(DispatcherTest, UnknownNamesAreNotFoundAndNotRecorded) {
    // Each name is a near miss of a real one or absent from the table: another case, a trailing
    // space, a missing last letter, the empty name. Lookup must match exactly, without trimming or
    // folding.
    for (const std::string name : {"Echo_bool", "echo_bool ", "echo_boo", "", "ping"}) {
        CallProbe probe;
        // Calls dispatch directly because run drops its return value. False reports that no row
        // was found, yet the call must still be answered, as the check below shows.
        EXPECT_FALSE(dispatcher_.dispatch(probe.call(name)));
        const auto replies = probe.replies();
        ASSERT_EQ(replies.size(), 1U) << name;
        EXPECT_FALSE(replies[0].ok);
        EXPECT_EQ(replies[0].json, json_string("Command " + name + " not found"));
    }
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(DispatcherTest, StateInputsAreReadInOrderBeforeArguments) {
    {
        CallProbe probe;
        // Both inputs are missing here, so the text that comes back tells which was read first.
        const auto reply = run(probe.call("state_then_arg", "{}"), probe);
        EXPECT_EQ(reply.json,
                  json_string("state not managed for field `db` on command `state_then_arg`. You must "
                              "call `manage()` before using this command"));
    }
    // From here on the state is present, so the same call gets past it and fails on the argument
    // instead.
    ASSERT_TRUE(app_.states().manage(std::make_shared<FakeDb>()));
    {
        CallProbe probe;
        const auto reply = run(probe.call("state_then_arg", "{}"), probe);
        EXPECT_EQ(
            reply.json,
            json_string("invalid args `forgetApiKey` for command `state_then_arg`: command state_then_arg "
                        "missing required key forgetApiKey"));
    }
    {
        CallProbe probe;
        const auto reply = run(probe.call("state_then_arg", R"({"forgetApiKey":true})"), probe);
        EXPECT_TRUE(reply.ok);
        EXPECT_EQ(reply.json, "true");
    }
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(DispatcherTest, ModuleFailuresAreRecordedOnceUnderTheRowsModule) {
    struct Case {
        std::string command, rejection;
        std::vector<std::pair<std::string, std::string>> lines;
    };
    // The lines are pairs of code and module. The fails_dash and fails_validation rows expect
    // none, the first for its empty module and the second because it is a refusal; both are still
    // rejected with their code.
    const std::vector<Case> cases = {
        {"fails_db", "db_error", {{"db_error", "auth"}}},
        {"fails_dash", "db_error", {}},
        {"fails_validation", "invalid_steam_id", {}},
        {"fails_umbrella", "steam_io_error", {{"steam_cdp_error", "steam_cdp"}}},
        {"throws", "internal_error", {{"internal_error", "group"}}},
        {"throws_dash", "internal_error", {{"internal_error", "commands"}}},
    };
    for (const auto& c : cases) {
        // The log grows over the whole loop, so each case compares only what was added after this
        // point. After fails_db the count is 1, and fails_dash must leave it there.
        const auto before = log_.lines().size();
        CallProbe probe;
        const auto reply = run(probe.call(c.command), probe);
        EXPECT_FALSE(reply.ok) << c.command;
        EXPECT_EQ(reply.json, json_string(c.rejection)) << c.command;
        const auto lines = log_.lines();
        // The parentheses matter: they build a vector from the range between the two iterators,
        // where braces would make a vector holding the iterators themselves.
        EXPECT_EQ(std::vector(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()), c.lines)
            << c.command;
    }
}

TEST_F(DispatcherTest, ResultsWithInvalidUtf8AreStillAnswered) {
    CallProbe probe;
    const auto reply = run(probe.call("bad_utf8"), probe);
    EXPECT_TRUE(reply.ok);
    // The bytes EF BF BD are the UTF-8 form of U+FFFD, the replacement character, which stands in
    // for the lone E9. The call succeeds instead of failing while its result is serialized.
    EXPECT_EQ(reply.json, "\"Caf\xEF\xBF\xBD\"");
}

TEST_F(DispatcherTest, SyncCallsAreAnsweredBeforeDispatchReturns) {
    // No runtime thread runs: a sync answer cannot come from anywhere but dispatch itself.
    for (int i = 0; i < 3; ++i) {
        CallProbe probe;
        EXPECT_TRUE(dispatcher_.dispatch(probe.call("echo_u32", R"({"appId":)" + std::to_string(i) + "}")));
        const auto replies = probe.replies();
        ASSERT_EQ(replies.size(), 1U);
        EXPECT_EQ(replies[0].json, std::to_string(i));
    }
}

TEST_F(DispatcherTest, AsyncCallsReturnAtOnceAndAnswerInAnyOrder) {
    // The gates share the io thread's executor, so their cancels run where the calls wait.
    auto gates = std::make_shared<Gates>(io_.executor());
    ASSERT_TRUE(app_.states().manage(gates));
    start_runtime();
    CallProbe first, second;
    EXPECT_TRUE(dispatcher_.dispatch(first.call("gated", R"({"gate":1})")));
    EXPECT_TRUE(dispatcher_.dispatch(second.call("gated", R"({"gate":2})")));
    EXPECT_TRUE(first.replies().empty());

    // Opened in the reverse of the dispatch order: the second call can finish first only if the
    // first does not block the thread while it waits.
    gates->open(2);
    const auto second_reply = second.wait();
    ASSERT_TRUE(second_reply);
    EXPECT_EQ(second_reply->json, "2");
    EXPECT_TRUE(first.replies().empty()) << "the first call still waits at its gate";

    gates->open(1);
    const auto first_reply = first.wait();
    ASSERT_TRUE(first_reply);
    EXPECT_EQ(first_reply->json, "1");
}

TEST_F(DispatcherTest, AsyncFailuresFollowTheSameConvention) {
    start_runtime();
    struct Case {
        std::string command, payload, rejection;
        std::vector<std::pair<std::string, std::string>> lines;
    };
    // The gated row fails on its missing argument before it looks for its state, which is why no
    // Gates is managed in this test.
    const std::vector<Case> cases = {
        {"gated",
         "{}",
         "invalid args `gate` for command `gated`: command gated missing required key gate",
         {}},
        {"async_throws", "{}", "internal_error", {{"internal_error", "polls"}}},
        {"async_fails", "{}", "network_error", {{"network_error", "library"}}},
    };
    for (const auto& c : cases) {
        const auto before = log_.lines().size();
        CallProbe probe;
        EXPECT_TRUE(dispatcher_.dispatch(probe.call(c.command, c.payload)));
        const auto reply = probe.wait();
        // Fatal, because the lines below dereference the reply, which is empty if none came.
        ASSERT_TRUE(reply) << c.command;
        EXPECT_FALSE(reply->ok);
        EXPECT_EQ(reply->json, json_string(c.rejection));
        // The reply is sent after the record, so the lines are complete here.
        const auto lines = log_.lines();
        EXPECT_EQ(std::vector(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()), c.lines)
            << c.command;
        EXPECT_EQ(probe.replies().size(), 1U);
    }
}

// The program's exit stops the component list in reverse; the group of the dispatcher's calls is in it.
class DispatcherExitTest : public DispatcherTest {
  protected:
    // The body runs after all member initializers, so the group and the second dispatcher exist
    // before the io thread starts. The check is EXPECT because a fatal ASSERT returns from its
    // function in a way that a constructor does not allow.
    DispatcherExitTest() {
        gates_ = std::make_shared<Gates>(io_.executor());
        EXPECT_TRUE(app_.states().manage(gates_));
        start_runtime();
    }

    std::shared_ptr<Gates> gates_;
    runtime::ComponentList exit_;
    // The list owns the group and this is only a reference to it, so exit_ has to be declared
    // first and the dispatcher that uses the group after both. The name "commands" is what the
    // exit reports when the group does not finish in time.
    runtime::TaskGroup& calls_ = exit_.add(std::make_unique<runtime::TaskGroup>(
        io_.executor(), [](std::exception_ptr) {}, "commands"));
    // Built over the task group instead of a bare executor, which is what lets the exit stop its
    // calls. The exit tests dispatch through this one and not through the base fixture's
    // dispatcher_.
    runtime::Dispatcher exiting_{
        probe_rows(), app_, [this](std::string_view code, std::string_view module) { log_(code, module); },
        calls_};
};

TEST_F(DispatcherExitTest, EndsTheCallsInFlightAndAnswersThemOnceWithoutARecord) {
    CallProbe first, second, failing;
    ASSERT_TRUE(exiting_.dispatch(first.call("waits_for_stop", "{}")));
    ASSERT_TRUE(exiting_.dispatch(second.call("waits_for_stop", "{}")));
    // A body that the stop makes fail (its request cancelled) is stopped too, not a module failure.
    ASSERT_TRUE(exiting_.dispatch(failing.call("fails_when_stopped", "{}")));

    // The bound is generous because it should not be reached: all three bodies end when stopped,
    // so the result must name nothing.
    EXPECT_TRUE(exit_.stop(std::chrono::seconds(30)).empty());
    for (CallProbe* probe : {&first, &second, &failing}) {
        // Reads the replies without waiting for them, so each must have been sent by the time stop
        // returned.
        const auto replies = probe->replies();
        ASSERT_EQ(replies.size(), 1U) << "answered before the exit went on";
        EXPECT_FALSE(replies[0].ok);
        EXPECT_EQ(replies[0].json, json_string("internal_error"));
    }

    // A call that comes during the rest of the exit has no task to run in: it is answered at once.
    CallProbe late;
    // Still true, since the name is known; only the task could not be started.
    EXPECT_TRUE(exiting_.dispatch(late.call("waits_for_stop", "{}")));
    const auto late_replies = late.replies();
    ASSERT_EQ(late_replies.size(), 1U);
    EXPECT_EQ(late_replies[0].json, json_string("internal_error"));
    EXPECT_TRUE(log_.lines().empty()) << "an ending program is no failure of the call";
}

// A responder that every path dropped unanswered still answers its call, once; an answered one stays silent.
TEST(CommandResponderTest, ADroppedResponderAnswersItsCallOnce) {
    struct Case {
        const char* name;
        // What the case does with the responder before the last copy of it goes away.
        std::function<void(runtime::CommandResponder&)> use;
        std::vector<std::pair<bool, std::string>> sent;
    };
    const std::vector<Case> cases = {
        {"dropped unanswered", [](runtime::CommandResponder&) {}, {{false, R"("internal_error")"}}},
        {"resolved", [](runtime::CommandResponder& r) { r.resolve("1"); }, {{true, "1"}}},
        {"rejected", [](runtime::CommandResponder& r) { r.reject(R"("no")"); }, {{false, R"("no")"}}},
        {"copy answered, then both dropped",
         [](runtime::CommandResponder& r) {
             // Copies share one answered state: after this copy resolves, neither its own end nor
             // that of the original may send anything more.
             const runtime::CommandResponder copy = r;
             copy.resolve("2");
         },
         {{true, "2"}}},
    };
    for (const Case& c : cases) {
        // Declared outside the inner block because the responder may still write to it from its
        // destructor.
        std::vector<std::pair<bool, std::string>> sent;
        {
            runtime::CommandResponder responder(
                [&sent](bool ok, std::string json) { sent.emplace_back(ok, std::move(json)); });
            { const runtime::CommandResponder copy = responder; }
            EXPECT_TRUE(sent.empty()) << c.name << ": the end of a copy is not the end of the call";
            c.use(responder);
        }
        // Compared only after the block has closed: in the "dropped unanswered" case the reply is
        // sent at that point and not earlier.
        EXPECT_EQ(sent, c.sent) << c.name;
    }
}

TEST_F(DispatcherExitTest, ACallThatTheStopCannotReachHoldsTheExitOnlyUntilItsBound) {
    CallProbe deaf;
    ASSERT_TRUE(exiting_.dispatch(deaf.call("deaf_until_opened", "{}")));

    // The wait ignores the stop, so the 100 ms run out and the group is reported by its name
    // instead of holding the exit forever.
    EXPECT_EQ(exit_.stop(std::chrono::milliseconds(100)).late, std::vector<std::string_view>{"commands"});
    EXPECT_TRUE(deaf.replies().empty());

    // Left running, it still answers once when its wait ends, and only then has the group nothing running.
    gates_->open(9);
    const auto reply = deaf.wait();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->json, R"("opened")");
    // Unlike stop, join takes a point in time and not a duration. Joining also makes sure that the
    // late task is over before the fixture is taken down.
    EXPECT_TRUE(calls_.join(std::chrono::steady_clock::now() + std::chrono::seconds(30)));
    EXPECT_EQ(deaf.replies().size(), 1U);
}

}  // namespace
