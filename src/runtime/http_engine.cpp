/*
 * Moves each transfer from the submitting thread through curl to completion. submit() queues it
 * under mutex_ and wakes the poller; run() then loops on the client's thread, taking the whole
 * queue, starting it, waiting for sockets or the timer, and collecting what finished. curl calls
 * back into on_socket() and on_timer(), which keep the poller's watch list and timer_due_ current
 * for the next wait. A transfer sits in queue_, then in running_, and leaves through finish() or
 * fail(). The destructor sets stopping_, and the thread cancels what is left before it is joined.
 */
#include "runtime/http_engine.h"

#include <array>
#include <cstdint>
#include <stdexcept>

#include <pthread.h>

namespace runtime {

namespace {

// The thread sleeps at most this long when curl has no timer; new work and stop wake it at once.
constexpr int idle_wait_ms = 1000;
// At most this many finished easy handles are kept for reuse.
constexpr std::size_t max_idle_handles = 64;
// Ready descriptors taken from the poller per wait.
constexpr std::size_t events_per_wait = 64;

platform::Poller new_poller() {
    auto poller = platform::Poller::create();
    if (!poller) {
        throw std::runtime_error("HTTP client could not be created");
    }
    return std::move(*poller);
}

}  // namespace

HttpClient::Impl::Impl(HttpClientOptions options)
    : options_(std::move(options)),
      poller_(new_poller()),
      share_(curl_share_init()),
      multi_(curl_multi_init()) {
    // Throwing here is still simple: the thread has not started, and the members built so far
    // clean up after themselves.
    if (!share_ || !multi_) {
        throw std::runtime_error("HTTP client could not be created");
    }
    // TLS sessions are resumed across requests; every easy handle lives on one thread, so no share locks.
    curl_share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    CURLM* m = multi_.get();
    curl_multi_setopt(m, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    // curl keeps this raw pointer for both callbacks, so the object must stay at one address;
    // copying is deleted for the class.
    curl_multi_setopt(m, CURLMOPT_SOCKETFUNCTION, &Impl::on_socket);
    curl_multi_setopt(m, CURLMOPT_SOCKETDATA, static_cast<void*>(this));
    curl_multi_setopt(m, CURLMOPT_TIMERFUNCTION, &Impl::on_timer);
    curl_multi_setopt(m, CURLMOPT_TIMERDATA, static_cast<void*>(this));
    thread_ = std::thread([this] { run(); });
}

HttpClient::Impl::~Impl() {
    {
        // The flag is set under the lock so that submit() either queues before the thread's last
        // swap, and is cancelled there, or sees stopping_ and refuses. The wake cuts a wait of up
        // to a second short, and the join must end before any member is destroyed.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    poller_.wake();
    thread_.join();
}

void HttpClient::Impl::submit(std::unique_ptr<http::Transfer> transfer) {
    // A refused transfer is carried out of the locked scope, so that fail() does not run while
    // mutex_ is held.
    std::unique_ptr<http::Transfer> refused;
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) {
            refused = std::move(transfer);
        } else {
            queue_.push_back(std::move(transfer));
        }
    }
    if (refused) {
        refused->fail(HttpError::cancelled);
        return;
    }
    poller_.wake();
}

int HttpClient::Impl::on_socket(CURL*, curl_socket_t socket, int what, void* self, void*) {
    auto& impl = *static_cast<Impl*>(self);
    if (what == CURL_POLL_REMOVE) {
        impl.poller_.forget(socket);
        return 0;
    }
    // The value is a bit mask: CURL_POLL_INOUT sets both bits, so one call can watch for reading
    // and writing.
    impl.poller_.watch(socket, (what & CURL_POLL_IN) != 0, (what & CURL_POLL_OUT) != 0);
    return 0;
}

// curl passes -1 to delete its timer and 0 to be called as soon as possible. Only the due time is
// stored here; wait_and_dispatch() acts on it later, because curl must not be re-entered from its
// own callback.
int HttpClient::Impl::on_timer(CURLM*, long timeout_ms, void* self) {
    auto& impl = *static_cast<Impl*>(self);
    if (timeout_ms < 0) {
        impl.timer_due_.reset();
    } else {
        impl.timer_due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    }
    return 0;
}

void HttpClient::Impl::run() {
    pthread_setname_np(pthread_self(), "lumenhaven-http");
    for (;;) {
        std::vector<std::unique_ptr<http::Transfer>> incoming;
        bool stop = false;
        {
            const std::lock_guard lock(mutex_);
            // Swapping empties the queue in constant time, so submitters are not held up while
            // transfers are prepared. The stop flag is read under the same lock, so the batch
            // taken with it is complete.
            incoming.swap(queue_);
            stop = stopping_;
        }
        if (stop) {
            cancel_all(std::move(incoming));
            return;
        }
        // Starting comes before waiting because adding a handle makes curl set its timer, which
        // shortens the wait that follows.
        start_queued(std::move(incoming));
        wait_and_dispatch();
        collect_finished();
    }
}

void HttpClient::Impl::wait_and_dispatch() {
    int wait_ms = idle_wait_ms;
    if (timer_due_) {
        // Rounding up keeps 0.4 ms from becoming a zero wait that would spin until the timer is
        // due. An overdue timer gives a negative count, which the clamp turns into 0.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(*timer_due_ - std::chrono::steady_clock::now());
        wait_ms = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, idle_wait_ms));
    }
    std::array<platform::Readiness, events_per_wait> events{};
    const std::size_t ready = poller_.wait(events, std::chrono::milliseconds(wait_ms));
    int running = 0;
    for (std::size_t i = 0; i < ready; ++i) {
        const platform::Readiness& event = events[i];
        int flags = 0;
        flags |= event.readable ? CURL_CSELECT_IN : 0;
        flags |= event.writable ? CURL_CSELECT_OUT : 0;
        flags |= event.failed ? CURL_CSELECT_ERR : 0;
        curl_multi_socket_action(multi_.get(), event.fd, flags, &running);
    }
    if (timer_due_ && std::chrono::steady_clock::now() >= *timer_due_) {
        // Cleared before the call, since curl may set its next timer from inside it through
        // on_timer(); clearing afterwards would lose that one.
        timer_due_.reset();
        curl_multi_socket_action(multi_.get(), CURL_SOCKET_TIMEOUT, 0, &running);
    }
}

void HttpClient::Impl::start_queued(std::vector<std::unique_ptr<http::Transfer>> incoming) {
    for (auto& transfer : incoming) {
        curl::Easy reuse;
        if (!idle_.empty()) {
            reuse = std::move(idle_.back());
            idle_.pop_back();
        }
        // On failure the transfer is told and dropped at the end of the loop, its handle is not
        // returned to idle_, and the rest of the batch still starts.
        if (!transfer->prepare(options_, share_.get(), std::move(reuse)) ||
            curl_multi_add_handle(multi_.get(), transfer->easy()) != CURLM_OK) {
            transfer->fail(HttpError::other);
            continue;
        }
        // The key is read before the move, because the transfer pointer is empty afterwards.
        CURL* easy = transfer->easy();
        running_.emplace(easy, std::move(transfer));
    }
}

void HttpClient::Impl::collect_finished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        // Both values are copied out first: the message is no longer valid once its handle is
        // removed from the multi handle.
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        const auto found = running_.find(easy);
        if (found == running_.end()) {
            continue;
        }
        // The transfer leaves the map, and its handle leaves curl, before finish() runs. Only a
        // detached handle may go to idle_ for the next transfer.
        std::unique_ptr<http::Transfer> transfer = std::move(found->second);
        running_.erase(found);
        curl_multi_remove_handle(multi_.get(), easy);
        transfer->finish(code);
        if (idle_.size() < max_idle_handles) {
            if (curl::Easy handle = transfer->take_easy()) {
                idle_.push_back(std::move(handle));
            }
        }
    }
}

void HttpClient::Impl::cancel_all(std::vector<std::unique_ptr<http::Transfer>> queued) {
    // Each handle is detached from curl while its transfer still exists; clearing the map first
    // would destroy handles that curl still holds.
    for (auto& [easy, transfer] : running_) {
        curl_multi_remove_handle(multi_.get(), easy);
        transfer->fail(HttpError::cancelled);
    }
    running_.clear();
    idle_.clear();
    for (auto& transfer : queued) {
        transfer->fail(HttpError::cancelled);
    }
}

}  // namespace runtime
