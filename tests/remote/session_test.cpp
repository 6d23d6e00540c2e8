// Paired sessions driven through the test's own watches and event broadcast.

#include <algorithm>
#include <ctime>
#include <future>
#include <latch>
#include <string>
#include <vector>

#include <boost/asio/post.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "remote/connection_fixture.h"

namespace remote_test {
namespace {

using test_support::Received;

// Drives live sessions of paired phones and checks which messages, pings and close codes reach
// them. Most tests seed a device, open a session with its token, publish through a fixture sender
// and then wait on the phone's message log. A wait for a count proves that messages came; a short
// sleep followed by an exact count proves that nothing extra came after them. The state sent at
// the start is the first entry of that log, so indexes and counts begin from it. Sessions run on
// the server's io threads, so a test has to wait for an effect before it publishes the next
// change.
remote::Achievement achievement(const std::string& id) {
    remote::Achievement a;
    a.id = id;
    a.app_id = 570;
    a.api_name = id;
    a.name = id;
    a.unlocked_at = 1'700'000'000'000;
    return a;
}

// The types of a phone's text messages, in order.
std::vector<std::string> types(const test_support::Phone& p) {
    std::vector<std::string> out;
    for (const auto& text : p.texts()) {
        out.push_back(test_support::message_type(text));
    }
    return out;
}

// std::clock counts the processor time of the whole process, so work on the server's io threads is
// included while a sleeping test thread adds nothing.
double cpu_seconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

class RemoteSession : public ConnectionTest {};

TEST_F(RemoteSession, NothingPlayingGivesOneStateOnly) {
    const auto device = seed_device();
    auto p = session(device.token);
    // Leaves time for an unwanted second message; without the pause the count below could be taken
    // too early to notice it.
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(p->texts().size(), 1u);
    const auto state = nlohmann::json::parse(p->texts()[0]);
    EXPECT_EQ(state["type"], "state");
    EXPECT_TRUE(state["nowPlaying"].is_null());
    EXPECT_EQ(state["host"], (nlohmann::json{{"id", "host-1"}, {"name", "Studio"}}));
}

TEST_F(RemoteSession, AchievementsRecentThenNewOnesOnceEach) {
    // Published before the session opens, so these three count as known at the start and arrive
    // together in one message, in list order.
    achievements_.tx->send_replace({achievement("a1"), achievement("a2"), achievement("a3")});
    const auto device = seed_device();
    auto p = session(device.token);
    ASSERT_TRUE(p->wait_texts(2));
    const auto recent = nlohmann::json::parse(p->texts()[1]);
    ASSERT_EQ(recent["type"], "achievementsRecent");
    ASSERT_EQ(recent["items"].size(), 3u);
    EXPECT_EQ(recent["items"][0]["id"], "a1");
    EXPECT_EQ(recent["items"][2]["id"], "a3");

    // send_replace swaps the whole list, so the three old items are repeated here and only a4 and
    // a5 are new. The log grows from 2 to 5: one full state and two single messages.
    achievements_.tx->send_replace(
        {achievement("a1"), achievement("a2"), achievement("a3"), achievement("a4"), achievement("a5")});
    ASSERT_TRUE(p->wait_texts(5));
    EXPECT_EQ(types(*p), (std::vector<std::string>{"state", "achievementsRecent", "state", "achievement",
                                                   "achievement"}));
    // New items go out from the back of the list to the front: a5 was listed last and arrives
    // first.
    EXPECT_EQ(nlohmann::json::parse(p->texts()[3])["id"], "a5");
    EXPECT_EQ(nlohmann::json::parse(p->texts()[4])["id"], "a4");

    // The same items in another order are not sent again; the change still gives a full state.
    achievements_.tx->send_replace({achievement("a5"), achievement("a3"), achievement("a1")});
    // Six is the five earlier texts plus one state. That a2 and a4 have left the list produces no
    // message either.
    ASSERT_TRUE(p->wait_texts(6));
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(types(*p).size(), 6u);
    EXPECT_EQ(types(*p).back(), "state");
}

TEST_F(RemoteSession, EmptyListAtStartThenNewItemsAsSingleMessages) {
    const auto device = seed_device();
    auto p = session(device.token);
    // Its ping and pong put the list change after the first pass. That pong is the second entry
    // expected below.
    between_passes(*p);
    achievements_.tx->send_replace({achievement("n1")});
    // An item that appears after an empty start comes as a single achievement message; no
    // achievementsRecent is sent for it.
    ASSERT_TRUE(p->wait_texts(4));
    EXPECT_EQ(types(*p), (std::vector<std::string>{"state", "pong", "state", "achievement"}));
}

TEST_F(RemoteSession, MediaArtVersionSentOnce) {
    const auto device = seed_device();
    auto p = session(device.token);
    // Takes a fresh copy of the log on each call, so two calls can give different counts.
    const auto count = [&p](const std::string& type) {
        const auto all = types(*p);
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), type));
    };
    // Counts from the log it is given: the phone holds its lock while it asks.
    const auto reaches = [&p](const std::string& type, std::size_t n) {
        return p->wait_until([&](const std::vector<test_support::Received>& log) {
            return std::count_if(log.begin(), log.end(), [&](const test_support::Received& m) {
                       return m.kind == test_support::Received::Kind::text &&
                              test_support::message_type(m.text) == type;
                   }) >= static_cast<std::ptrdiff_t>(n);
        });
    };
    // The first change may land in the pass that is still sending the first state: the art then comes
    // with that pass, otherwise with the next one.
    art_.tx->send_replace(remote::MediaArt{1, "data:image/jpeg;base64,AA=="});
    ASSERT_TRUE(reaches("mediaArt", 1));
    // Counted before the next publish, so that one state more can be put down to that publish.
    const auto states = count("state");
    // Version 1 again: the change still brings a state but no art. Waiting for that state matters,
    // because version 2 could otherwise replace this value before the session had looked at it.
    art_.tx->send_replace(remote::MediaArt{1, "data:image/jpeg;base64,AA=="});
    ASSERT_TRUE(reaches("state", states + 1));
    art_.tx->send_replace(remote::MediaArt{2, "data:image/jpeg;base64,AQ=="});
    ASSERT_TRUE(reaches("mediaArt", 2));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(count("mediaArt"), 2U) << "the same version again sends no art";
    std::vector<std::string> arts;
    for (const auto& text : p->texts()) {
        if (test_support::message_type(text) == "mediaArt") {
            arts.push_back(text);
        }
    }
    ASSERT_EQ(arts.size(), 2U);
    // Compared as raw text, so key order and number format count here as well.
    EXPECT_EQ(arts[0], R"({"type":"mediaArt","artVersion":1,"dataUrl":"data:image/jpeg;base64,AA=="})");
    EXPECT_EQ(arts[1], R"({"type":"mediaArt","artVersion":2,"dataUrl":"data:image/jpeg;base64,AQ=="})");
}

TEST_F(RemoteSession, RequestsAnsweredInOrder) {
    const auto device = seed_device();
    auto p = session(device.token);
    // Each pair is a request and its reply; an empty reply means that none is expected. Text that
    // is not JSON is passed over and the session goes on, while valid JSON that is no object, such
    // as 42, gets unknown_command. Type names are case-sensitive, a missing rid comes back as
    // null, and a ping without t is answered with 0.0.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"type":"lighting.setSyncAll","enabled":false,"rid":"a1"})",
         R"({"type":"error","code":"feature_off","rid":"a1"})"},
        {R"({"type":"lighting.setEnabled","rid":"a2"})",
         R"({"type":"error","code":"bad_command","rid":"a2"})"},
        {R"({"type":"media.next"})", R"({"type":"error","code":"media_unavailable","rid":null})"},
        {R"({"type":"media.rewind","rid":"m"})", R"({"type":"error","code":"bad_command","rid":"m"})"},
        {"not json at all", ""},
        {R"({"type":"ping","t":12345})", R"({"type":"pong","t":12345.0})"},
        {R"({"type":"ping","rid":7})", R"({"type":"pong","t":0.0})"},
        {"[1,2]", R"({"type":"error","code":"unknown_command","rid":null})"},
        {"42", R"({"type":"error","code":"unknown_command","rid":null})"},
        {R"({"type":"Ping","rid":"x"})", R"({"type":"error","code":"unknown_command","rid":"x"})"},
    };
    // The first state takes index 0, so that expected and received texts line up; the comparison
    // below therefore starts at 1.
    std::vector<std::string> expected{p->texts()[0]};
    for (const auto& [request, reply] : cases) {
        // All requests go out without waiting for replies, so the comparison by index also proves
        // the order of the answers.
        ASSERT_TRUE(p->send_text(request));
        if (!reply.empty()) {
            expected.push_back(reply);
        }
    }
    ASSERT_TRUE(p->wait_texts(expected.size()));
    std::this_thread::sleep_for(100ms);
    auto texts = p->texts();
    // The reply's key order is the writer's; compare as JSON.
    ASSERT_EQ(texts.size(), expected.size());
    for (std::size_t i = 1; i < texts.size(); ++i) {
        EXPECT_EQ(nlohmann::json::parse(texts[i]), nlohmann::json::parse(expected[i])) << i;
    }
    // The JSON comparison treats 12345 and 12345.0 as equal, so the decimal form needs this look
    // at the raw text. Index 5 is the ping's reply: the state, four errors, then the pong, with
    // nothing for the text that was not JSON.
    EXPECT_NE(texts[5].find("12345.0"), std::string::npos) << texts[5];
}

TEST_F(RemoteSession, RemovalClosesOnlyThatDevice) {
    const auto kept = seed_device("kept");
    const auto removed = seed_device("removed");
    auto stays = session(kept.token);
    auto goes = session(removed.token);
    // Both sessions have to be counted before the id is broadcast, or the count of one below would
    // prove nothing.
    ASSERT_TRUE(wait_connected(2));
    // The device's row stays in the database, so it is the broadcast id that ends the session
    // here.
    events_.send(removed.id);
    const auto end = goes->wait_end();
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->code, 4401);
    EXPECT_EQ(end->text, "unpaired");
    EXPECT_TRUE(wait_connected(1));
    // The other session still answers.
    ASSERT_TRUE(stays->send_text(R"({"type":"ping","t":1})"));
    // Two texts: the first state and the pong.
    EXPECT_TRUE(stays->wait_texts(2));
}

TEST_F(RemoteSession, ServerStopClosesEverySession1001) {
    const auto a = seed_device("a");
    const auto b = seed_device("b");
    auto first = session(a.token);
    auto second = session(b.token);
    ASSERT_TRUE(wait_connected(2));
    // One flag ends all sessions; no device id is broadcast, and the code differs from the 4401 of
    // a removed device.
    shutdown_.tx->send_replace(true);
    for (auto* p : {first.get(), second.get()}) {
        const auto end = p->wait_end();
        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(end->kind, Received::Kind::closed);
        EXPECT_EQ(end->code, 1001);
        EXPECT_EQ(end->text, "remote turned off");
    }
    EXPECT_TRUE(wait_connected(0));
}

TEST_F(RemoteSession, PingsOncePerPeriodNoneBefore) {
    const auto device = seed_device();
    // Taken before the session opens, which makes it a sound lower bound for the due times below.
    const auto start = std::chrono::steady_clock::now();
    auto p = session(device.token);
    // Three pings of a 300 ms period within a wide bound: a session that pings seldom or never fails here.
    ASSERT_TRUE(p->wait_pings(3, 5s)) << p->pings().size() << " pings";
    const auto pings = p->pings();
    // The session began after `start`, so its n-th ping is due n whole periods after it at the earliest. A
    // machine that wakes late may send the ones it owes back to back, never one ahead of its time.
    for (std::size_t i = 0; i < pings.size(); ++i) {
        // With a period of 300 ms the second ping, index 1, must not arrive before 600 ms.
        EXPECT_GE(pings[i] - start, static_cast<int>(i + 1) * options_.ping_period) << "ping " << i + 1;
    }
}

TEST_F(RemoteSession, ConnectedCountReturnsToZeroOnEveryWayOut) {
    const auto device = seed_device();
    // Each entry ends its own session in a different way, from the phone's side or from the
    // server's. 70 * 1024 is 71,680 bytes, sent as one message; its send result is dropped because
    // the count alone decides.
    const std::vector<std::pair<std::string, std::function<void(test_support::Phone&)>>> ways{
        {"client close", [](test_support::Phone& p) { p.close(); }},
        {"tcp reset", [](test_support::Phone& p) { p.reset(); }},
        {"oversized message", [](test_support::Phone& p) { (void)p.send_text(std::string(70 * 1024, 'x')); }},
        {"removed", [&](test_support::Phone&) { events_.send(device.id); }},
    };
    for (const auto& [name, end] : ways) {
        SCOPED_TRACE(name);
        auto p = session(device.token);
        // Without this wait the check for zero could pass before the session had been counted at
        // all.
        ASSERT_TRUE(wait_connected(1));
        end(*p);
        EXPECT_TRUE(wait_connected(0));
    }
}

TEST_F(RemoteSession, ClosedWatchesLeaveTheWaitWithoutSpinning) {
    // As in this build's server: media and media art never publish.
    media_.tx.reset();
    art_.tx.reset();
    const auto device = seed_device();
    auto p = session(device.token);
    const double before = cpu_seconds();
    std::this_thread::sleep_for(500ms);
    // A loop that spins on one thread would use close to 0.5 s of processor time in this half
    // second, well above the bound.
    EXPECT_LT(cpu_seconds() - before, 0.2) << "the session loop spins";
    // The watches that are still open must go on waking the session after the two closed ones have
    // left the wait.
    lighting_.tx->send_replace(remote::RemoteLightingState{true, true, false, std::nullopt, std::nullopt});
    EXPECT_TRUE(p->wait_texts(2));
    EXPECT_EQ(nlohmann::json::parse(p->texts()[1])["lighting"]["enabled"], true);
}

TEST_F(RemoteSession, LaggingSessionsStillCutOffAfterBurst) {
    std::vector<Seeded> seeded;
    std::vector<std::unique_ptr<test_support::Phone>> phones;
    for (int i = 0; i < 20; ++i) {
        seeded.push_back(seed_device("p" + std::to_string(i)));
        phones.push_back(session(seeded.back().token));
    }
    ASSERT_TRUE(wait_connected(20));
    // Hold both of the server's io threads while 20 ids go out: every session misses at least four.
    std::latch held(2);
    std::promise<void> release;
    // A shared future, because both tasks wait for the same release and each keeps its own copy.
    auto released = release.get_future().share();
    for (int i = 0; i < 2; ++i) {
        boost::asio::post(runtime_.executor(), [&held, released] {
            held.count_down();
            released.wait();
        });
    }
    held.wait();
    for (const auto& device : seeded) {
        // The row goes as well, unlike in the removal test above, so a session whose event was
        // lost can still learn of the removal from the database.
        ASSERT_TRUE(remote::pairing::delete_device(*db_, device.id).has_value());
        events_.send(device.id);
    }
    release.set_value();
    for (const auto& p : phones) {
        const auto end = p->wait_end();
        ASSERT_TRUE(end.has_value());
        // All twenty must end as unpaired, whether or not their own id was among the events they
        // missed.
        EXPECT_EQ(end->code, 4401);
    }
    EXPECT_TRUE(wait_connected(0));
}

}  // namespace
}  // namespace remote_test
