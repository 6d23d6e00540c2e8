#pragma once
// The tasks that feed one server start's watches: now playing, the achievements feed and the lighting state.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "battlenet/games.h"
#include "remote/remote.h"

namespace runtime {
class Endpoints;
class HttpClient;
}  // namespace runtime

namespace remote {

struct ProducerDeps {
    runtime::Runtime& runtime;
    runtime::AppHandle& app;
    const runtime::Clock& clock;
    runtime::HttpClient& http;
    const runtime::Endpoints& endpoints;
    // Where Battle.net's installs are read, for the running-game probe and a game's name and cover.
    battlenet::ScanPlaces battlenet;
    std::function<std::optional<std::filesystem::path>()> steam_dir;
    // The app id of the Steam game running now (blocking).
    std::function<std::optional<std::uint32_t>()> steam_running;
};

// Spawns the three tasks in `channels.tasks`; each ends when `channels.shutdown` changes or closes.
void launch_producers(const ProducerDeps& deps, Producers channels);

}  // namespace remote
