/*
 * Pins the JSON that the remote protocol reads and writes, mostly by comparing whole strings, so a
 * change in key order, number format or null handling fails here. Requests go through a small
 * dispatcher that reads the text, picks a kind from its type and writes the reply. Server messages
 * and the TV state are built as structs and only written, while a client's first messages are only
 * read. No session, socket or stored state takes part, so the tests can run in any order.
 */
#include "remote/messages/messages.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace remote;

// A request as a paired session answers it, from the wire text to the reply text: the reply rule that the
// session applies, kept here only as far as the wire forms decide it.
std::string answer(const std::string& text) {
    // Reading yields a request for any text: "not json" and "[1,2]" come back without a usable
    // type or rid, so they end in the unknown_command reply with a null rid.
    const auto request = read_remote_request(text);
    switch (request_kind(request.type)) {
        case RequestKind::ping:
            // A pong carries no rid, even when the ping had one; a missing or non-numeric t is
            // answered as 0.0.
            return write_server_msg(PongMsg{ping_time(request)});
        case RequestKind::lighting:
            // Lighting is off in this system: a valid command is refused, an invalid one is bad.
            return write_reply(request.rid, read_lighting_command(request) ? client_error::kFeatureOff
                                                                           : client_error::kBadCommand);
        // The kind is decided before the command is read: "media.stop" counts as media and is a
        // bad command, while plain "media" has no kind and is an unknown one.
        case RequestKind::media:
            return write_reply(request.rid, read_media_command(request) ? client_error::kMediaUnavailable
                                                                        : client_error::kBadCommand);
        case RequestKind::unknown:
            break;
    }
    return write_reply(request.rid, client_error::kUnknownCommand);
}

TEST(RemoteWire, RequestsGetTheirRepliesByteForByte) {
    // Only a string rid is echoed: 7 comes back as null, "a1" as it is. The appId cases mark the
    // edges of an unsigned 32-bit number: 4294967295 is read and reaches feature_off, while
    // 4294967296, -1 and 1.5 are bad commands. These replies have their keys in alphabetical
    // order, unlike the pong, which starts with its type.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"type":"lighting.setEnabled","enabled":true})",
         R"({"code":"feature_off","rid":null,"type":"error"})"},
        {R"({"type":"lighting.setEnabled","enabled":true,"rid":7})",
         R"({"code":"feature_off","rid":null,"type":"error"})"},
        {R"({"rid":"a1","type":"lighting.setSyncAll","enabled":false})",
         R"({"code":"feature_off","rid":"a1","type":"error"})"},
        {R"({"type":"lighting.setEnabled","enabled":"yes","rid":"r"})",
         R"({"code":"bad_command","rid":"r","type":"error"})"},
        {R"({"type":"lighting.useAuto","appId":-1})", R"({"code":"bad_command","rid":null,"type":"error"})"},
        {R"({"type":"lighting.useAuto","appId":4294967296})",
         R"({"code":"bad_command","rid":null,"type":"error"})"},
        {R"({"type":"lighting.useAuto","appId":1.5})", R"({"code":"bad_command","rid":null,"type":"error"})"},
        {R"({"type":"lighting.useAuto","appId":4294967295})",
         R"({"code":"feature_off","rid":null,"type":"error"})"},
        {R"({"type":"lighting.dance"})", R"({"code":"bad_command","rid":null,"type":"error"})"},
        {R"({"type":"media.next","rid":"m"})", R"({"code":"media_unavailable","rid":"m","type":"error"})"},
        {R"({"type":"media.stop"})", R"({"code":"bad_command","rid":null,"type":"error"})"},
        {R"({"type":"media"})", R"({"code":"unknown_command","rid":null,"type":"error"})"},
        {R"({"type":"pingx"})", R"({"code":"unknown_command","rid":null,"type":"error"})"},
        {R"({"rid":"x"})", R"({"code":"unknown_command","rid":"x","type":"error"})"},
        {R"([1,2])", R"({"code":"unknown_command","rid":null,"type":"error"})"},
        {R"(not json)", R"({"code":"unknown_command","rid":null,"type":"error"})"},
        {R"({"type":"ping","t":1.5})", R"({"type":"pong","t":1.5})"},
        {R"({"type":"ping"})", R"({"type":"pong","t":0.0})"},
        {R"({"type":"ping","t":"x"})", R"({"type":"pong","t":0.0})"},
        {R"({"type":"ping","t":12,"rid":"p"})", R"({"type":"pong","t":12.0})"},
    };
    for (const auto& [request, reply] : cases) {
        EXPECT_EQ(answer(request), reply) << request;
    }
    // No error code means success, a reply that the dispatcher above never gives because each of
    // its refusals passes a code.
    EXPECT_EQ(write_reply(std::string("ok1"), std::nullopt), R"({"rid":"ok1","type":"ok"})");
}

// The game, icon and points stay unset so that their nulls show in the JSON. The name has a
// non-ASCII letter, which must be written as raw UTF-8, and the description has quotes, which must
// be escaped.
Achievement sample_achievement() {
    Achievement a;
    a.id = "570:ACH_WIN:1700000000";
    a.app_id = 570;
    a.api_name = "ACH_WIN";
    a.name = "Première";
    a.description = "Win \"once\"";
    // In milliseconds: 1000 times the 1700000000 at the end of the id.
    a.unlocked_at = 1'700'000'000'000;
    a.global_percent = 0.1F;
    a.links = {"https://g/1", "https://s/1", "https://a/1"};
    return a;
}

TEST(RemoteWire, ServerMessagesPutTypeFirstAndWriteEveryOptional) {
    const Achievement a = sample_achievement();
    // The keys come without their braces, so the same text serves both the single message, where
    // they follow the type, and the items of the recent list.
    const std::string achievement_keys =
        R"("id":"570:ACH_WIN:1700000000","appId":570,"game":null,"apiName":"ACH_WIN","name":"Première",)"
        R"("description":"Win \"once\"","iconUrl":null,"unlockedAt":1700000000000,"globalPercent":0.1,)"
        R"("points":null,"links":{"guide":"https://g/1","steamGuides":"https://s/1","all":"https://a/1"})";
    // An empty optional is written as null and its key stays, so a reader always finds the same
    // keys. An empty list is written as [], and a NaN time as null, since JSON has no such number.
    const std::vector<std::pair<ServerMsg, std::string>> cases{
        {PairedMsg{"dev", "tok"}, R"({"type":"paired","deviceId":"dev","token":"tok"})"},
        {ErrorMsg{"pair_expired"}, R"({"type":"error","code":"pair_expired"})"},
        {MediaArtMsg{3, "data:image/png;base64,AA=="},
         R"({"type":"mediaArt","artVersion":3,"dataUrl":"data:image/png;base64,AA=="})"},
        {StateMsg{{"host", "Studio"}, std::nullopt, {}, std::nullopt},
         R"({"type":"state","host":{"id":"host","name":"Studio"},"nowPlaying":null,)"
         R"("lighting":{"available":false,"enabled":false,"syncAll":false,"showing":null,"game":null},)"
         R"("media":null})"},
        {StateMsg{{"h", "n"},
                  NowPlaying{NowPlayingSource::battlenet, "wow", std::nullopt, "https://a", 5},
                  {},
                  std::nullopt},
         R"({"type":"state","host":{"id":"h","name":"n"},)"
         R"("nowPlaying":{"source":"battlenet","id":"wow","name":null,"artUrl":"https://a","startedAt":5},)"
         R"("lighting":{"available":false,"enabled":false,"syncAll":false,"showing":null,"game":null},)"
         R"("media":null})"},
        {AchievementMsg{a}, R"({"type":"achievement",)" + achievement_keys + "}"},
        {AchievementsRecentMsg{{a}}, R"({"type":"achievementsRecent","items":[{)" + achievement_keys + "}]}"},
        {AchievementsRecentMsg{}, R"({"type":"achievementsRecent","items":[]})"},
        {PongMsg{std::numeric_limits<double>::quiet_NaN()}, R"({"type":"pong","t":null})"},
    };
    for (const auto& [message, text] : cases) {
        EXPECT_EQ(write_server_msg(message), text);
    }
}

TEST(RemoteWire, FloatsAreWrittenInTheirShortestForm) {
    // 0.1F widened to a double would print as 0.10000000149011612, so the float has to be written
    // from its own precision. Whole values keep a decimal point (12.0), and infinity and NaN
    // become null just like a missing value.
    const std::vector<std::pair<std::optional<float>, std::string>> cases{
        {0.1F, "0.1"},
        {12.0F, "12.0"},
        {99.99F, "99.99"},
        {std::nullopt, "null"},
        {std::numeric_limits<float>::infinity(), "null"},
        {std::numeric_limits<float>::quiet_NaN(), "null"},
    };
    for (const auto& [value, text] : cases) {
        Achievement a = sample_achievement();
        a.global_percent = value;
        const std::string json = write_server_msg(AchievementMsg{a});
        // The comma after the value makes the match exact: without it, "0.1" would also be found
        // at the start of 0.10000000149011612.
        EXPECT_NE(json.find("\"globalPercent\":" + text + ","), std::string::npos) << json;
    }
}

TEST(RemoteWire, TvStateHasNoTypeAndInvalidUtf8NeverThrows) {
    // The byte 0xFF can't occur in UTF-8, so this name stands for text that came from outside in
    // another encoding.
    TvState state{{"h", std::string("bad \xff name")}, std::nullopt, {}, std::nullopt, {}};
    // The bad byte alone is replaced by U+FFFD (EF BF BD) and the text around it survives. The
    // expected text is an ordinary literal because a raw one would not turn the \x escapes into
    // bytes.
    EXPECT_EQ(write_tv_state(state),
              "{\"host\":{\"id\":\"h\",\"name\":\"bad \xEF\xBF\xBD name\"},\"nowPlaying\":null,"
              "\"lighting\":{\"available\":false,\"enabled\":false,\"syncAll\":false,\"showing\":null,"
              "\"game\":null},\"media\":null,\"achievements\":[]}");
}

TEST(RemoteWire, FirstMessagesAreReadOnlyWhenComplete) {
    // The type stands second here: key order doesn't matter when reading, only when writing.
    const auto pair =
        read_client_msg(R"({"platform":"ios","type":"pair","deviceName":"Ana's phone","code":"c0"})");
    ASSERT_TRUE(pair);
    ASSERT_TRUE(std::holds_alternative<PairMsg>(*pair));
    EXPECT_EQ(std::get<PairMsg>(*pair).device_name, "Ana's phone");
    // An unknown key such as "extra" is ignored, so a client that sends more fields is still
    // understood.
    const auto hello = read_client_msg(R"({"type":"hello","token":"t","extra":1})");
    ASSERT_TRUE(hello);
    EXPECT_EQ(std::get<HelloMsg>(*hello).token, "t");
    // In turn: a pair without its platform, a hello without its token, a token that is a number,
    // an unknown type, JSON that is no object, and text that is cut off. Each must give an empty
    // result, not an exception or a half-filled message.
    for (const std::string bad : {R"({"type":"pair","code":"c","deviceName":"n"})", R"({"type":"hello"})",
                                  R"({"type":"hello","token":5})", R"({"type":"bye"})", R"("hello")", "{"}) {
        EXPECT_FALSE(read_client_msg(bad)) << bad;
    }
}

}  // namespace
