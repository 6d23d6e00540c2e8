// The session of a paired device: pushes what phones see, answers requests in order, pings, and closes
// when the device is removed or the server stops.

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <nlohmann/json.hpp>

#include "remote/messages/messages.h"
#include "remote/server/handler.h"
#include "remote/server/websocket.h"
#include "runtime/select.h"

namespace remote::server {

namespace {

namespace asio = boost::asio;
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

// Counts the session in `connected` for exactly as long as it lives, whichever way it ends.
class ConnectedGuard {
  public:
    explicit ConnectedGuard(std::shared_ptr<std::atomic<std::uint64_t>> counter)
        : counter_(std::move(counter)) {
        counter_->fetch_add(1);
    }
    ConnectedGuard(const ConnectedGuard&) = delete;
    ConnectedGuard& operator=(const ConnectedGuard&) = delete;
    ~ConnectedGuard() { counter_->fetch_sub(1); }

  private:
    std::shared_ptr<std::atomic<std::uint64_t>> counter_;
};

// One of the watches a session follows, and whether its senders are still there.
template <class T>
struct Followed {
    runtime::WatchReceiver<T> receiver;
    bool open = true;
};

enum class End { next_pass, session_over };

class Session {
  public:
    Session(const RemoteServerCtx& ctx, WebSocket& ws, FrameFeed& feed,
            runtime::BroadcastReceiver<std::string> events, std::string device_id,
            const asio::any_io_executor& executor)
        : ctx_(ctx),
          ws_(ws),
          feed_(feed),
          events_(std::move(events)),
          device_id_(std::move(device_id)),
          now_playing_{ctx.now_playing},
          lighting_{ctx.lighting},
          media_{ctx.media},
          media_art_{ctx.media_art},
          achievements_{ctx.achievements},
          shutdown_(ctx.shutdown),
          ping_timer_(executor),
          next_ping_(std::chrono::steady_clock::now() + ctx.options.ping_period) {}

    asio::awaitable<void> run() {
        for (;;) {
            if (!co_await pass()) {
                co_return;
            }
            if (co_await wait() == End::session_over) {
                co_return;
            }
        }
    }

  private:
    // Sends the state, new art and new achievements; false when a send failed.
    asio::awaitable<bool> pass() {
        const StateMsg state{RemoteHost{ctx_.host_id, ctx_.name}, now_playing_.receiver.borrow_and_update(),
                             lighting_.receiver.borrow_and_update(), media_.receiver.borrow_and_update()};
        if (!co_await send_server_msg(ws_, state)) {
            co_return false;
        }
        if (const auto art = media_art_.receiver.borrow_and_update();
            art && (!last_art_version_ || *last_art_version_ != art->art_version)) {
            if (!co_await send_server_msg(ws_, MediaArtMsg{art->art_version, art->data_url})) {
                co_return false;
            }
            last_art_version_ = art->art_version;
        }
        const auto list = achievements_.receiver.borrow_and_update();
        if (!seen_) {
            if (!list.empty() && !co_await send_server_msg(ws_, AchievementsRecentMsg{list})) {
                co_return false;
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
            if (!co_await send_server_msg(ws_, AchievementMsg{*it})) {
                co_return false;
            }
            seen_->insert(it->id);
        }
        co_return true;
    }

    template <class T>
    void add_watch(std::vector<asio::awaitable<int>>& choices, Followed<T>& watch) {
        if (!watch.open) {
            return;
        }
        choices.push_back([](Followed<T>& w, bool& changed) -> asio::awaitable<int> {
            if (co_await w.receiver.changed()) {
                changed = true;
            } else {
                w.open = false;
            }
            co_return 0;
        }(watch, watch_changed_));
    }

    // The choices of one wait. Each records what it saw in the session before it returns: the losers of a
    // fair choice are dropped, and one that finished at the same moment as the winner must not lose a
    // frame, an event or a change.
    std::vector<asio::awaitable<int>> choices() {
        std::vector<asio::awaitable<int>> out;
        add_watch(out, now_playing_);
        add_watch(out, lighting_);
        add_watch(out, media_);
        add_watch(out, media_art_);
        add_watch(out, achievements_);
        out.push_back([](Session& s) -> asio::awaitable<int> {
            auto [error, frame] = co_await s.feed_.frames.async_receive(kTuple);
            if (!error) {
                s.frame_ = std::move(frame);
            } else if (error != asio::error::operation_aborted) {
                s.frame_ = Frame{};
            }
            co_return 0;
        }(*this));
        out.push_back([](Session& s) -> asio::awaitable<int> {
            s.event_ = co_await s.events_.receive();
            co_return 0;
        }(*this));
        out.push_back([](Session& s) -> asio::awaitable<int> {
            (void)co_await s.shutdown_.changed();
            s.stopping_ = true;
            co_return 0;
        }(*this));
        out.push_back([](Session& s) -> asio::awaitable<int> {
            s.ping_timer_.expires_at(s.next_ping_);
            (void)co_await s.ping_timer_.async_wait(kTuple);
            co_return 0;
        }(*this));
        return out;
    }

    // The request loop of one pass: handles what comes until a watch changes or the session ends.
    asio::awaitable<End> wait() {
        for (;;) {
            (void)co_await runtime::select_fair(choices());
            if (event_) {
                auto event = std::move(*event_);
                event_.reset();
                if (co_await removed(event)) {
                    co_return End::session_over;
                }
            }
            if (stopping_) {
                co_await send_frame(ws_, close_code::remote_turned_off.code,
                                    close_code::remote_turned_off.reason, ctx_.options.close_bound);
                co_return End::session_over;
            }
            if (frame_) {
                auto frame = std::move(*frame_);
                frame_.reset();
                if (frame.kind == Frame::Kind::ended) {
                    co_return End::session_over;
                }
                if (frame.kind == Frame::Kind::text && !co_await answer(frame.text)) {
                    co_return End::session_over;
                }
                feed_.done();
            }
            while (std::chrono::steady_clock::now() >= next_ping_) {
                auto [error] = co_await ws_.async_ping({}, kTuple);
                if (error) {
                    co_return End::session_over;
                }
                next_ping_ += ctx_.options.ping_period;
            }
            if (watch_changed_) {
                watch_changed_ = false;
                co_return End::next_pass;
            }
        }
    }

    // True when the session has ended because of `event`.
    asio::awaitable<bool> removed(const runtime::BroadcastResult<std::string>& event) {
        if (std::holds_alternative<runtime::BroadcastClosed>(event)) {
            co_return true;
        }
        // After a lag this session's own removal may be among the ids it missed: the table decides.
        const bool gone = std::holds_alternative<runtime::BroadcastLagged>(event)
                              ? !ctx_.store->exists(device_id_)
                              : std::get<std::string>(event) == device_id_;
        if (gone) {
            co_await send_frame(ws_, close_code::unpaired.code, close_code::unpaired.reason,
                                ctx_.options.close_bound);
        }
        co_return gone;
    }

    // Answers one text frame; false when the answer could not be sent. Text that is not JSON gets none.
    asio::awaitable<bool> answer(const std::string& text) {
        if (!nlohmann::json::accept(text)) {
            co_return true;
        }
        const RemoteRequest request = read_remote_request(text);
        switch (request_kind(request.type)) {
            case RequestKind::ping:
                co_return co_await send_server_msg(ws_, PongMsg{ping_time(request)});
            case RequestKind::lighting: {
                const auto command = read_lighting_command(request);
                const auto refused = command ? handler_lighting(*command) : client_error::bad_command;
                co_return co_await send_text(ws_, write_reply(request.rid, refused));
            }
            case RequestKind::media: {
                const auto command = read_media_command(request);
                const auto refused =
                    command ? handler_media(*ctx_.media_commands, *command) : client_error::bad_command;
                co_return co_await send_text(ws_, write_reply(request.rid, refused));
            }
            case RequestKind::unknown:
                break;
        }
        co_return co_await send_text(ws_, write_reply(request.rid, client_error::unknown_command));
    }

    const RemoteServerCtx& ctx_;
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
    std::optional<std::set<std::string>> seen_;
    // What the last wait saw.
    std::optional<Frame> frame_;
    std::optional<runtime::BroadcastResult<std::string>> event_;
    bool stopping_ = false;
    bool watch_changed_ = false;
};

}  // namespace

asio::awaitable<void> session_loop(const RemoteServerCtx& ctx, WebSocket& ws, FrameFeed& feed,
                                   runtime::BroadcastReceiver<std::string> events, std::string device_id) {
    ctx.store->touch(device_id);
    const ConnectedGuard guard(ctx.connected);
    Session session(ctx, ws, feed, std::move(events), std::move(device_id),
                    co_await asio::this_coro::executor);
    co_await session.run();
}

}  // namespace remote::server
