#pragma once
// The HTTP client's thread: it owns the curl multi handle (the connection pool) and waits on every running
// transfer's socket.
//
// The thread drives curl's socket interface from its own poller: curl says which descriptors it waits on
// and when its next timer is due, and the thread reports back only the descriptors that became ready, so the
// cost of one event does not grow with the number of requests in flight.
//
// A caller that finds curl's state free starts its transfer itself: its request goes out at once, and the
// thread, already waiting on the poller, sees the new socket without being woken. Waking the thread and
// waiting for it to run was one of the two thread hand-offs of every request; only the reply's way back to
// the caller's executor is left. A caller that finds the state busy queues the transfer and wakes the thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/poller.h"
#include "runtime/http/curl_handles.h"
#include "runtime/http/http_client.h"
#include "runtime/http/http_transfer.h"

namespace runtime {

class HttpClient::Impl {
  public:
    explicit Impl(HttpClientOptions options);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Any thread. After stop began the transfer completes at once with HttpError::cancelled.
    void submit(std::unique_ptr<http::Transfer> transfer);
    // Ends the thread, which completes every transfer still in flight with HttpError::cancelled. By the
    // owner's thread; harmless when repeated.
    void stop();
    // A new transfer's id; never given twice by one client.
    [[nodiscard]] std::uint64_t next_transfer_id() { return next_id_.fetch_add(1) + 1; }
    // Any thread. The transfer with `id` ends at once with HttpError::cancelled, unless it ended before: its
    // own result then stands. It leaves curl's multi handle before it completes, so nothing of it (its chunk
    // callback) runs after its completion.
    void cancel(std::uint64_t id);

    // What a caller's cancellation handler holds in place of the client: the handler can still run after the
    // client is gone (its request's completion is posted but has not reached the caller yet), so the client
    // cuts the route before it ends, and a cancellation after that does nothing.
    class CancelRoute {
      public:
        explicit CancelRoute(Impl& impl) : impl_(&impl) {}
        void cancel(std::uint64_t id);
        void cut();

      private:
        std::mutex mutex_;  // guards impl_; held across a cancel, so cut() waits for one under way
        Impl* impl_;
    };
    [[nodiscard]] const std::shared_ptr<CancelRoute>& cancel_route() const { return cancel_route_; }

  private:
    static int on_socket(CURL* easy, curl_socket_t socket, int what, void* self, void* socket_data);
    static int on_timer(CURLM* multi, long timeout_ms, void* self);

    using TimePoint = std::chrono::steady_clock::time_point;

    void run();
    // Both under curl_mutex_. The wait itself is not: the poller can be watched from any thread while the
    // client's thread waits on it.
    [[nodiscard]] int wait_ms_locked();
    void dispatch_locked(std::span<const platform::Readiness> ready);
    // Under curl_mutex_: starts `incoming` and runs the timer work it made due (sending the requests).
    void start_locked(std::vector<std::unique_ptr<http::Transfer>> incoming);
    void collect_finished_locked();
    // Under curl_mutex_: ends the running transfers whose cancellation is pending.
    void cancel_pending_locked();
    void cancel_all_locked(std::vector<std::unique_ptr<http::Transfer>> queued);

    const HttpClientOptions options_;
    // Woken by submit() and the destructor from other threads; waited on by the client's thread.
    platform::Poller poller_;

    std::atomic<std::uint64_t> next_id_{0};
    std::shared_ptr<CancelRoute> cancel_route_ = std::make_shared<CancelRoute>(*this);

    // Guards queue_, cancels_ and stopping_; taken after curl_mutex_ when both are held.
    std::mutex queue_mutex_;
    std::vector<std::unique_ptr<http::Transfer>> queue_;
    // Ids of transfers that were past the queue when their cancellation came, for the thread to end.
    std::vector<std::uint64_t> cancels_;
    bool stopping_ = false;

    // Guards everything of curl's below: the client's thread holds it except while it waits on the
    // poller; a caller holds it only to start its own transfer.
    std::mutex curl_mutex_;
    // Declared before multi_ so that the pool (and its connections) goes first at destruction.
    curl::Share share_;
    curl::Multi multi_;
    std::unordered_map<CURL*, std::unique_ptr<http::Transfer>> running_;
    // Sockets that curl stopped watching (a finished request's connection, back in the pool) and that the
    // poller still watches: the next request on the connection only changes what is watched, where taking
    // the socket out and putting it back in would cost two more calls into the kernel per request. Should
    // one of them turn ready while parked (the peer closed the idle connection), it leaves the poller then.
    std::unordered_set<curl_socket_t> parked_;
    // Finished easy handles kept for reuse: a fresh handle costs several allocations and a 16 KiB buffer.
    std::vector<curl::Easy> idle_;
    // When curl's timer is due; none while curl has no timer.
    std::optional<TimePoint> timer_due_;
    // When the client's thread wakes from its current wait on its own; a caller whose transfer brings
    // curl's timer before it wakes the thread.
    TimePoint wakes_at_{};
    // Set by the client's thread when it stops: later transfers are refused rather than started.
    bool closed_ = false;

    std::thread thread_;  // last: starts after everything above exists
};

}  // namespace runtime
