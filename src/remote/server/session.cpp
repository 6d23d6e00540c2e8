// The session of a paired device: pushes what phones see, answers requests in order, pings, and closes
// when the device is removed or the server stops.

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/channel_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <nlohmann/json.hpp>

#include "remote/messages/messages.h"
#include "remote/server/handler.h"
#include "remote/server/websocket.h"
#include "runtime/async/select.h"

namespace remote::server {

namespace {

namespace asio = boost::asio;
// Makes an operation hand its error back as a value in a tuple instead of throwing, so each caller
// below decides what the error means.
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

// Counts the session in `connected` for exactly as long as it lives, whichever way it ends.
class ConnectedGuard {
  public:
    explicit ConnectedGuard(std::shared_ptr<std::atomic<std::uint64_t>> counter)
        : counter_(std::move(counter)) {
        counter_->fetch_add(1);
    }
    // A copy would subtract a second time for one addition and leave the count too low.
    ConnectedGuard(const ConnectedGuard&) = delete;
    ConnectedGuard& operator=(const ConnectedGuard&) = delete;
    ~ConnectedGuard() { counter_->fetch_sub(1); }

  private:
    // Shared ownership keeps the counter alive until the destructor has subtracted.
    std::shared_ptr<std::atomic<std::uint64_t>> counter_;
};

// One of the watches a session follows, and whether its senders are still there.
template <class T>
struct Followed {
    runtime::WatchReceiver<T> receiver;
    // Goes false once and stays so; add_watch then leaves this watch out of later waits, while
    // pass() still reads its last value.
    bool open = true;
};

enum class End { next_pass, session_over };

// One coroutine alternates between pass(), which sends the current values, and wait(), which
// handles input until there is something new to send. Since state, replies, pings and the close
// all go out from this one coroutine, two writes never overlap on the stream, which Beast does not
// allow.
class Session {
  public:
    Session(const RemoteServerDeps& deps, WebSocket& ws, FrameFeed& feed,
            runtime::BroadcastReceiver<std::string> events, std::string device_id,
            const asio::any_io_executor& executor)
        : ctx_(deps),
          ws_(ws),
          feed_(feed),
          events_(std::move(events)),
          device_id_(std::move(device_id)),
          now_playing_{deps.now_playing},
          lighting_{deps.lighting},
          media_{deps.media},
          media_art_{deps.media_art},
          achievements_{deps.achievements},
          shutdown_(deps.shutdown),
          ping_timer_(executor),
          next_ping_(std::chrono::steady_clock::now() + deps.options.ping_period) {}

    asio::awaitable<void> run() {
        // The first pass comes before any wait, so the device has the state before its first
        // request is answered.
        for (;;) {
            auto passing = pass();
            if (!co_await std::move(passing)) {
                co_return;
            }
            auto waiting = wait();
            if (co_await std::move(waiting) == End::session_over) {
                co_return;
            }
        }
    }

  private:
    // Sends the state, new art and new achievements; false when a send failed.
    asio::awaitable<bool> pass() {
        // Reading also marks each value as seen, so a change that lands while the sends below are
        // suspended still wakes the next wait. The state goes out on every pass, even when only
        // the art or the achievements changed.
        const StateMsg state{RemoteHost{ctx_.host_id, ctx_.name}, now_playing_.receiver.borrow_and_update(),
                             lighting_.receiver.borrow_and_update(), media_.receiver.borrow_and_update()};
        auto sent_state = send_server_msg(ws_, state);
        if (!co_await std::move(sent_state)) {
            co_return false;
        }
        // Versions are compared for difference, not order. Art that disappears sends nothing and
        // keeps the remembered version: 7, none, 7 is sent once, and a following 8 is sent again.
        if (const auto art = media_art_.receiver.borrow_and_update();
            art && (!last_art_version_ || *last_art_version_ != art->art_version)) {
            auto sent_art = send_server_msg(ws_, MediaArtMsg{art->art_version, art->data_url});
            if (!co_await std::move(sent_art)) {
                co_return false;
            }
            last_art_version_ = art->art_version;
        }
        const auto list = achievements_.receiver.borrow_and_update();
        // An unset seen_ marks the first pass, which an empty set could not do. If the first list
        // is empty nothing is sent, but the set now exists, so later items go out one by one as
        // AchievementMsg rather than as a recent list.
        if (!seen_) {
            if (!list.empty()) {
                auto sent_list = send_server_msg(ws_, AchievementsRecentMsg{list});
                if (!co_await std::move(sent_list)) {
                    co_return false;
                }
            }
            seen_.emplace();
            for (const auto& item : list) {
                seen_->insert(item.id);
            }
            co_return true;
        }
        // Oldest new item first: the feed appends, so the walk goes from the end.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (seen_->contains(it->id)) {
                continue;
            }
            auto sent_item = send_server_msg(ws_, AchievementMsg{*it});
            if (!co_await std::move(sent_item)) {
                co_return false;
            }
            // Recorded per item, so a list that comes round again with old entries in it sends
            // only the ids not yet in the set.
            seen_->insert(it->id);
        }
        co_return true;
    }

    template <class T>
    static asio::awaitable<int> watch_change(Followed<T>& watch, bool& changed) {
        auto waiting = watch.receiver.changed();
        if (co_await std::move(waiting)) {
            changed = true;
        } else {
            // False from changed() means the senders are gone. That is no reason to end the
            // session or to start a pass, so only the watch is retired.
            watch.open = false;
        }
        co_return 0;
    }
    template <class T>
    void add_watch(std::vector<asio::awaitable<int>>& choices, Followed<T>& watch) {
        if (watch.open) {
            choices.push_back(watch_change(watch, watch_changed_));
        }
    }
    asio::awaitable<int> next_frame() {
        auto receiving = feed_.frames.async_receive(kTuple);
        auto [error, frame] = co_await std::move(receiving);
        // A cancelled receive (this choice lost) leaves the frame in the feed; only a closed feed ends.
        if (!error) {
            frame_ = std::move(frame);
        } else if (error == asio::experimental::error::channel_closed) {
            // A default Frame has the kind ended, so a closed feed looks to wait() just like the
            // end of the client's stream.
            frame_ = Frame{};
        }
        co_return 0;
    }
    asio::awaitable<int> next_event() {
        auto receiving = events_.receive();
        // Stored whole, lag and closure included; removed() tells them apart.
        event_ = co_await std::move(receiving);
        co_return 0;
    }
    asio::awaitable<int> stop_request() {
        auto waiting = shutdown_.changed();
        (void)co_await std::move(waiting);
        // Set whatever the wait returned: a change of the shutdown watch and the loss of its
        // sender both stop the session.
        stopping_ = true;
        co_return 0;
    }
    asio::awaitable<int> ping_due() {
        // The deadline is absolute and lives in the session, so a wait that starts over after a
        // frame or a change does not push the ping back. The result is ignored because wait()
        // compares the clock itself.
        ping_timer_.expires_at(next_ping_);
        auto waiting = ping_timer_.async_wait(kTuple);
        (void)co_await std::move(waiting);
        co_return 0;
    }

    // The choices of one wait. Each records what it saw in the session before it returns: the losers of a
    // fair choice are dropped, and one that finished at the same moment as the winner must not lose a
    // frame, an event or a change.
    std::vector<asio::awaitable<int>> choices() {
        // Built afresh for every wait, because an awaitable can be run only once. There are four
        // fixed choices and up to five watches.
        std::vector<asio::awaitable<int>> out;
        add_watch(out, now_playing_);
        add_watch(out, lighting_);
        add_watch(out, media_);
        add_watch(out, media_art_);
        add_watch(out, achievements_);
        out.push_back(next_frame());
        out.push_back(next_event());
        out.push_back(stop_request());
        out.push_back(ping_due());
        return out;
    }

    // The request loop of one pass: handles what comes until a watch changes or the session ends.
    asio::awaitable<End> wait() {
        for (;;) {
            // Which choice won is not looked at. Several may have recorded something, so every
            // field is checked below, in a fixed order: removal, stop, frame, ping, watch change.
            // A removed device therefore gets its close and not an answer to a frame that arrived
            // at the same moment.
            auto chosen = runtime::select_fair(choices());
            (void)co_await std::move(chosen);
            if (event_) {
                auto event = std::move(*event_);
                // Moving out of an optional leaves it engaged, so without the reset the same event
                // would be handled again on the next round.
                event_.reset();
                auto removing = removed(event);
                // The removal of another device gives false and the round goes on with the
                // remaining checks.
                if (co_await std::move(removing)) {
                    co_return End::session_over;
                }
            }
            if (stopping_) {
                auto closing = send_frame(ws_, close_code::kRemoteTurnedOff.code,
                                          close_code::kRemoteTurnedOff.reason, ctx_.options.close_bound);
                co_await std::move(closing);
                co_return End::session_over;
            }
            if (frame_) {
                auto frame = std::move(*frame_);
                frame_.reset();
                if (frame.kind == Frame::Kind::ended) {
                    co_return End::session_over;
                }
                // A binary frame gets no answer, yet it still reaches done() below.
                if (frame.kind == Frame::Kind::text) {
                    auto answering = answer(frame.text);
                    if (!co_await std::move(answering)) {
                        co_return End::session_over;
                    }
                }
                // The reader holds back its next read until this call; without it no further frame
                // would arrive.
                feed_.done();
            }
            // The schedule moves by whole periods instead of restarting from now. With a period of
            // 30 s and a ping due at 30 s, a round that gets here at 95 s sends three pings and
            // sets the next for 120 s. The period must be positive, or the loop would not end.
            while (std::chrono::steady_clock::now() >= next_ping_) {
                auto pinging = ws_.async_ping({}, kTuple);
                auto [error] = co_await std::move(pinging);
                if (error) {
                    co_return End::session_over;
                }
                next_ping_ += ctx_.options.ping_period;
            }
            // One flag serves all five watches, so changes that come together cost a single pass.
            // It is checked last, which means a frame taken in the same round is answered before
            // the new state goes out.
            if (watch_changed_) {
                watch_changed_ = false;
                co_return End::next_pass;
            }
        }
    }

    // True when the session has ended because of `event`.
    asio::awaitable<bool> removed(const runtime::BroadcastResult<std::string>& event) {
        // With the event source gone a removal could no longer be noticed, so the session ends,
        // here without a close message.
        if (std::holds_alternative<runtime::BroadcastClosed>(event)) {
            co_return true;
        }
        // After a lag this session's own removal may be among the ids it missed: the table decides.
        const bool gone = std::holds_alternative<runtime::BroadcastLagged>(event)
                              ? !ctx_.store->exists(device_id_)
                              : std::get<std::string>(event) == device_id_;
        if (gone) {
            auto closing = send_frame(ws_, close_code::kUnpaired.code, close_code::kUnpaired.reason,
                                      ctx_.options.close_bound);
            co_await std::move(closing);
        }
        co_return gone;
    }

    // Answers one text frame; false when the answer could not be sent. Text that is not JSON gets none.
    asio::awaitable<bool> answer(const std::string& text) {
        if (!nlohmann::json::accept(text)) {
            // True keeps the session going: the text is skipped, not treated as a failed send.
            co_return true;
        }
        const RemoteRequest request = read_remote_request(text);
        switch (request_kind(request.type)) {
            case RequestKind::ping: {
                auto pong = send_server_msg(ws_, PongMsg{ping_time(request)});
                co_return co_await std::move(pong);
            }
            case RequestKind::lighting: {
                const auto command = read_lighting_command(request);
                // A command that cannot be read never reaches the handler; it is refused with
                // kBadCommand. Otherwise the handler's own result goes into the reply, under the
                // request's rid.
                const auto refused = command ? handler_lighting(*command) : client_error::kBadCommand;
                auto reply = send_text(ws_, write_reply(request.rid, refused));
                co_return co_await std::move(reply);
            }
            case RequestKind::media: {
                const auto command = read_media_command(request);
                const auto refused =
                    command ? handler_media(*ctx_.media_commands, *command) : client_error::kBadCommand;
                auto reply = send_text(ws_, write_reply(request.rid, refused));
                co_return co_await std::move(reply);
            }
            case RequestKind::unknown:
                // The other cases return by themselves, so only an unknown type reaches the reply
                // after the switch.
                break;
        }
        auto reply = send_text(ws_, write_reply(request.rid, client_error::kUnknownCommand));
        co_return co_await std::move(reply);
    }

    // The three references are borrowed: the caller of session_loop must keep their targets alive
    // until it has returned.
    const RemoteServerDeps& ctx_;
    WebSocket& ws_;
    FrameFeed& feed_;
    runtime::BroadcastReceiver<std::string> events_;
    const std::string device_id_;
    Followed<std::optional<NowPlaying>> now_playing_;
    Followed<RemoteLightingState> lighting_;
    Followed<std::optional<MediaState>> media_;
    Followed<std::optional<MediaArt>> media_art_;
    Followed<std::vector<Achievement>> achievements_;
    runtime::WatchReceiver<bool> shutdown_;
    asio::steady_timer ping_timer_;
    std::chrono::steady_clock::time_point next_ping_;
    std::optional<std::uint64_t> last_art_version_;
    // Ids of the achievements already sent on this connection; it starts over with each session.
    std::optional<std::set<std::string>> seen_;
    // What the last wait saw.
    std::optional<Frame> frame_;
    std::optional<runtime::BroadcastResult<std::string>> event_;
    bool stopping_ = false;
    bool watch_changed_ = false;
};

}  // namespace

asio::awaitable<void> session_loop(const RemoteServerDeps& deps, WebSocket& ws, FrameFeed& feed,
                                   runtime::BroadcastReceiver<std::string> events, std::string device_id) {
    const auto executor = co_await asio::this_coro::executor;
    // Written once per session without the spacing of the HTTP routes, and before device_id is
    // moved into the session.
    deps.store->touch(device_id);
    const ConnectedGuard guard(deps.connected);
    // Declared after the guard and so destroyed before it: the count drops only when the session
    // object is gone.
    Session session(deps, ws, feed, std::move(events), std::move(device_id), executor);
    auto running = session.run();
    co_await std::move(running);
}

}  // namespace remote::server
