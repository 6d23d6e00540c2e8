#pragma once
// The poll commands through the real command table and dispatcher, against the loopback product service
// and Steam store fakes, an in-memory key store and a private home (database, Steam folder).

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/db_test_support.h"
#include "db/game_cache.h"
#include "support/accounts_world.h"
#include "support/steam_tree.h"

namespace polls_test {

inline constexpr const char* kUser = "76561198000000001";
inline constexpr const char* kToken = "tok-SECRET-123";
// A valid poll id: 32 hexadecimal digits.
inline constexpr const char* kPoll = "0123456789abcdef0123456789ABCDEF";

class PollWorld : public ::testing::Test {
  protected:
    // The reply's JSON text, prefixed "error: " for a rejection.
    std::string answer(const std::string& name, const nlohmann::json& args = nlohmann::json::object()) {
        const auto reply = world_.call(name, args.dump());
        return reply.ok ? reply.json : "error: " + reply.json;
    }
    void store_token() { world_.keys.put(accounts_test::kTokenAccount, kToken); }
    void sign_in(const std::string& persona = "Me", const std::string& avatar = "https://a.example/me.jpg") {
        db_test::exec(*world_.db,
                      "INSERT INTO user (steam_id, persona_name, avatar_url, created_at) VALUES ('" +
                          std::string(kUser) + "', '" + persona + "', '" + avatar + "', 1)");
    }
    void own(const std::vector<std::uint32_t>& app_ids) {
        std::vector<db::CachedGame> games;
        for (const auto id : app_ids) {
            db::CachedGame game;
            game.app_id = id;
            game.name = "Game " + std::to_string(id);
            game.fetched_at = 1;
            games.push_back(std::move(game));
        }
        ASSERT_TRUE(db::replace_cached_games(*world_.db, kUser, games));
    }
    // The Steam folder of the scan tests: 440 and 570 fully installed, 730 and others not.
    void install_steam() {
        const auto tree = test_support::make_steam_tree(world_.home.root());
        std::filesystem::create_directories(world_.home.home() / ".steam");
        std::filesystem::create_directory_symlink(tree.steam_dir, world_.home.home() / ".steam/steam");
    }
    // Requests that reached the product fake under the poll paths.
    [[nodiscard]] std::vector<test_support::RecordedRequest> poll_requests() const {
        std::vector<test_support::RecordedRequest> out;
        for (auto& request : world_.product.requests()) {
            if (request.path().starts_with("/lumenhaven/polls")) {
                out.push_back(std::move(request));
            }
        }
        return out;
    }
    // The JSON body of the only poll request.
    [[nodiscard]] nlohmann::ordered_json sent_body() const {
        const auto sent = poll_requests();
        EXPECT_EQ(sent.size(), 1U);
        return sent.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json::parse(sent[0].body);
    }
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> log() const { return world_.log.lines(); }

    accounts_test::World world_;
};

}  // namespace polls_test
