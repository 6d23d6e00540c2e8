/*
 * A polling loop over watches: each round takes the game being played, reduces it to a Steam app
 * id, runs the supplied computation as a blocking job and offers the result to the output watch.
 * It then pauses, and that pause is also where shutdown ends the loop.
 */
#include "remote/lighting_state/lighting_state.h"

#include "remote/producer_wait.h"
#include "runtime/async/async.h"
#include "runtime/text/decimal.h"

namespace remote::lighting_state {

namespace asio = boost::asio;

std::optional<std::uint32_t> now_playing_app_id(const std::optional<NowPlaying>& playing) {
    if (!playing || playing->source != NowPlayingSource::steam) {
        return std::nullopt;
    }
    return runtime::parse_decimal<std::uint32_t>(playing->id);
}

RemoteLightingState compute_state(std::optional<std::uint32_t> /*app_id*/) {
    return RemoteLightingState{};
}

asio::awaitable<void> run(Deps deps, runtime::WatchSender<RemoteLightingState> out,
                          runtime::WatchReceiver<std::optional<NowPlaying>> now_playing,
                          runtime::WatchReceiver<bool> shutdown) {
    for (;;) {
        const auto app_id = now_playing_app_id(now_playing.borrow());
        std::optional<RemoteLightingState> state;
        try {
            // The job holds its own copies of the function and the id, so it uses nothing borrowed
            // from the watch.
            auto job = [compute = deps.compute, app_id] { return compute(app_id); };
            state = co_await deps.runtime.run_blocking(std::move(job));
        } catch (const std::exception&) {
            // Nothing is published this time.
        }
        if (state) {
            // An equal state wakes nobody, so sessions do not resend it.
            out.send_if_modified([&state](RemoteLightingState& stored) {
                // Compared before the move, which empties *state.
                const bool differs = stored != *state;
                stored = std::move(*state);
                return differs;
            });
        }
        // A failed round pauses too, so a computation that keeps throwing is not retried in a
        // tight loop.
        if (co_await pause_or_shutdown(deps.pause, shutdown)) {
            co_return;
        }
    }
}

}  // namespace remote::lighting_state
