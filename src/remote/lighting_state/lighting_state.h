#pragma once
// The lighting state phones and the television show for the game being played, kept on the server's
// lighting watch. This build has no source of per-game lighting, so the computed state is always the empty
// one; the task still runs so that a computation with real data slots in without touching the server.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "remote/messages/types.h"
#include "runtime/async/watch.h"

namespace runtime {
class Runtime;
}

namespace remote::lighting_state {

inline constexpr std::chrono::milliseconds kPause{500};

struct Deps {
    runtime::Runtime& runtime;
    // The blocking computation for the Steam game being played (none: no Steam game); compute_state in
    // production.
    std::function<RemoteLightingState(std::optional<std::uint32_t>)> compute;
    std::chrono::steady_clock::duration pause = kPause;
};

// The Steam app id of a game of source "steam" whose id is a decimal u32 (one leading "+" allowed).
[[nodiscard]] std::optional<std::uint32_t> now_playing_app_id(const std::optional<NowPlaying>& playing);

// Always the empty state: nothing in this build says what a game's lighting looks like.
[[nodiscard]] RemoteLightingState compute_state(std::optional<std::uint32_t> app_id);

// The task: computes, publishes only a state that differs from the stored one, pauses, until the shutdown
// watch changes or closes.
[[nodiscard]] boost::asio::awaitable<void> run(Deps deps, runtime::WatchSender<RemoteLightingState> out,
                                               runtime::WatchReceiver<std::optional<NowPlaying>> now_playing,
                                               runtime::WatchReceiver<bool> shutdown);

}  // namespace remote::lighting_state
