/*
 * Drives HTTP transfers through one curl multi handle, with curl_mutex_ over curl's state and
 * queue_mutex_ over the work handed between threads. submit() starts a transfer on the caller's
 * thread when curl_mutex_ is free and otherwise leaves it in queue_ for run(). A round of run()
 * starts queued work, applies cancellations, delivers results, waits on the poller unlocked and
 * feeds what became ready back to curl. Inside those curl calls, on_socket and on_timer update the
 * poller and timer_due_, which shape the next wait.
 */
#include "runtime/http/http_engine.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

#include <pthread.h>

namespace runtime {

namespace {

// The thread sleeps at most this long when curl has no timer; new work and stop wake it at once.
constexpr int kIdleWaitMs = 1000;
// At most this many finished easy handles are kept for reuse.
constexpr std::size_t kMaxIdleHandles = 64;
// Ready descriptors taken from the poller per wait.
constexpr std::size_t kEventsPerWait = 64;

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
    if (!share_ || !multi_) {
        throw std::runtime_error("HTTP client could not be created");
    }
    // TLS sessions are resumed across requests; every use of the share is under curl_mutex_, so no share
    // locks.
    curl_share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    CURLM* m = multi_.get();
    curl_multi_setopt(m, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    curl_multi_setopt(m, CURLMOPT_SOCKETFUNCTION, &Impl::on_socket);
    curl_multi_setopt(m, CURLMOPT_SOCKETDATA, static_cast<void*>(this));
    curl_multi_setopt(m, CURLMOPT_TIMERFUNCTION, &Impl::on_timer);
    curl_multi_setopt(m, CURLMOPT_TIMERDATA, static_cast<void*>(this));
    // The callbacks must be set before this, since run() may start transfers as soon as the thread
    // exists. A throw further up leaves no thread to join.
    thread_ = std::thread([this] { run(); });
}

HttpClient::Impl::~Impl() {
    stop();
}

// A thread that is no longer joinable marks an earlier stop, so the destructor may call this
// again. stopping_ is set before the wake so that the woken round sees it; without the wake the
// thread could sleep on for up to 1000 ms.
void HttpClient::Impl::stop() {
    if (!thread_.joinable()) {
        return;
    }
    cancel_route_->cut();
    {
        const std::lock_guard lock(queue_mutex_);
        stopping_ = true;
    }
    poller_.wake();
    thread_.join();
}

void HttpClient::Impl::submit(std::unique_ptr<http::Transfer> transfer) {
    if (std::unique_lock curl_lock(curl_mutex_, std::try_to_lock); curl_lock.owns_lock()) {
        if (closed_) {
            curl_lock.unlock();
            transfer->fail(HttpError::cancelled);
            return;
        }
        std::vector<std::unique_ptr<http::Transfer>> one;
        one.push_back(std::move(transfer));
        start_locked(std::move(one));
        // A transfer can end inside the start (a refused connection); no socket event would report it.
        collect_finished_locked();
        // If the thread's wait ends in 1000 ms and curl now wants its timer in 200 ms, the thread
        // must wake to shorten the wait; a timer due in 3000 ms needs no wake. The comparison
        // comes before the unlock because curl_mutex_ guards both values.
        const bool sooner = timer_due_ && *timer_due_ < wakes_at_;
        curl_lock.unlock();
        if (sooner) {
            poller_.wake();
        }
        return;
    }
    std::unique_ptr<http::Transfer> refused;
    {
        const std::lock_guard lock(queue_mutex_);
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

void HttpClient::Impl::cancel(std::uint64_t id) {
    std::unique_ptr<http::Transfer> unstarted;
    {
        const std::lock_guard lock(queue_mutex_);
        const auto queued = std::find_if(queue_.begin(), queue_.end(),
                                         [id](const auto& transfer) { return transfer->id() == id; });
        if (queued != queue_.end()) {
            unstarted = std::move(*queued);
            queue_.erase(queued);
        } else {
            cancels_.push_back(id);
        }
    }
    if (unstarted) {
        unstarted->fail(HttpError::cancelled);
        return;
    }
    // Past the queue, the transfer is curl's: it leaves under the lock, at once when the lock is free, else
    // on the thread's next round, which the wake brings about now.
    if (std::unique_lock curl_lock(curl_mutex_, std::try_to_lock); curl_lock.owns_lock()) {
        cancel_pending_locked();
        return;
    }
    poller_.wake();
}

void HttpClient::Impl::cancel_pending_locked() {
    std::vector<std::uint64_t> ids;
    {
        const std::lock_guard lock(queue_mutex_);
        ids.swap(cancels_);
    }
    for (const std::uint64_t id : ids) {
        const auto found = std::find_if(running_.begin(), running_.end(),
                                        [id](const auto& entry) { return entry.second->id() == id; });
        if (found == running_.end()) {
            continue;  // it ended first, and its result went out
        }
        std::unique_ptr<http::Transfer> transfer = std::move(found->second);
        running_.erase(found);
        curl_multi_remove_handle(multi_.get(), transfer->easy());
        transfer->fail(HttpError::cancelled);
    }
}

void HttpClient::Impl::CancelRoute::cancel(std::uint64_t id) {
    const std::lock_guard lock(mutex_);
    if (impl_ != nullptr) {
        impl_->cancel(id);
    }
}

void HttpClient::Impl::CancelRoute::cut() {
    const std::lock_guard lock(mutex_);
    impl_ = nullptr;
}

// curl calls this from within calls made under curl_mutex_, so it must not lock that mutex again.
// The value of `what` is a bit set: CURL_POLL_INOUT is 3, so the poller then watches for both
// reading and writing.
int HttpClient::Impl::on_socket(CURL*, curl_socket_t socket, int what, void* self, void*) {
    auto& impl = *static_cast<Impl*>(self);
    if (what == CURL_POLL_REMOVE) {
        // A socket that curl closes leaves the poller by itself.
        impl.parked_.insert(socket);
        return 0;
    }
    // The socket is in use again: left in parked_, its next event would make dispatch_locked()
    // take it out of the poller instead of telling curl.
    impl.parked_.erase(socket);
    impl.poller_.watch(socket, (what & CURL_POLL_IN) != 0, (what & CURL_POLL_OUT) != 0);
    return 0;
}

int HttpClient::Impl::on_timer(CURLM*, long timeout_ms, void* self) {
    auto& impl = *static_cast<Impl*>(self);
    // curl passes -1 to drop its timer. Otherwise the delay becomes a fixed point in time, so that
    // wait_ms_locked() can subtract whatever has passed by the time it is asked.
    if (timeout_ms < 0) {
        impl.timer_due_.reset();
    } else {
        impl.timer_due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    }
    return 0;
}

void HttpClient::Impl::run() {
    pthread_setname_np(pthread_self(), "lumenhaven-http");
    std::unique_lock curl_lock(curl_mutex_);
    for (;;) {
        std::vector<std::unique_ptr<http::Transfer>> incoming;
        bool stop = false;
        {
            // Queue and flag are read under one lock, the one submit() holds when it checks
            // stopping_ and queues. Once the flag is seen here, nothing more can enter queue_, so
            // no transfer is left there without a completion.
            const std::lock_guard lock(queue_mutex_);
            incoming.swap(queue_);
            stop = stopping_;
        }
        if (stop) {
            closed_ = true;
            cancel_all_locked(std::move(incoming));
            return;
        }
        // Starting comes before cancelling: a transfer just swapped out of queue_ is in running_
        // by the time its id is looked up. The other way round, its cancellation would find
        // nothing and be lost.
        start_locked(std::move(incoming));
        cancel_pending_locked();
        collect_finished_locked();
        const int wait_ms = wait_ms_locked();
        wakes_at_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
        curl_lock.unlock();
        std::array<platform::Readiness, kEventsPerWait> events{};
        const std::size_t ready = poller_.wait(events, std::chrono::milliseconds(wait_ms));
        curl_lock.lock();
        // Nobody wakes a thread that holds the lock; callers then leave new work to the next wait.
        wakes_at_ = {};
        dispatch_locked(std::span(events.data(), ready));
        collect_finished_locked();
    }
}

// Rounds up: 0.4 ms left gives a wait of 1 ms, where rounding down would give 0 and spin until the
// timer is due. An overdue timer gives 0, and one 2500 ms away gives 1000, after which the next
// round computes the rest.
int HttpClient::Impl::wait_ms_locked() {
    if (!timer_due_) {
        return kIdleWaitMs;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*timer_due_ - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, kIdleWaitMs));
}

void HttpClient::Impl::dispatch_locked(std::span<const platform::Readiness> ready) {
    int running = 0;
    for (const platform::Readiness& event : ready) {
        if (parked_.erase(event.fd) != 0) {
            // Nobody waits on this socket now; curl finds out about its connection when it next uses it.
            poller_.forget(event.fd);
            continue;
        }
        int flags = 0;
        flags |= event.readable ? CURL_CSELECT_IN : 0;
        flags |= event.writable ? CURL_CSELECT_OUT : 0;
        flags |= event.failed ? CURL_CSELECT_ERR : 0;
        curl_multi_socket_action(multi_.get(), event.fd, flags, &running);
    }
    if (timer_due_ && std::chrono::steady_clock::now() >= *timer_due_) {
        // Cleared before the call, because curl may set its next timer through on_timer during it,
        // and clearing afterwards would lose that one.
        timer_due_.reset();
        curl_multi_socket_action(multi_.get(), CURL_SOCKET_TIMEOUT, 0, &running);
    }
}

void HttpClient::Impl::start_locked(std::vector<std::unique_ptr<http::Transfer>> incoming) {
    if (incoming.empty()) {
        return;
    }
    for (auto& transfer : incoming) {
        curl::Easy reuse;
        if (!idle_.empty()) {
            reuse = std::move(idle_.back());
            idle_.pop_back();
        }
        if (!transfer->prepare(options_, share_.get(), std::move(reuse)) ||
            curl_multi_add_handle(multi_.get(), transfer->easy()) != CURLM_OK) {
            transfer->fail(HttpError::other);
            continue;
        }
        CURL* easy = transfer->easy();
        running_.emplace(easy, std::move(transfer));
    }
    // curl asks for its timer at once for a new transfer; that run sends the request.
    dispatch_locked({});
}

void HttpClient::Impl::collect_finished_locked() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        // Both values are copied out first: the message is no longer valid once its handle leaves
        // the multi handle.
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        const auto found = running_.find(easy);
        if (found == running_.end()) {
            continue;
        }
        std::unique_ptr<http::Transfer> transfer = std::move(found->second);
        running_.erase(found);
        curl_multi_remove_handle(multi_.get(), easy);
        // This must come before take_easy(), which moves the handle out of the transfer while
        // finish() still reads from it. With 64 handles already in idle_, the handle is freed
        // along with the transfer.
        transfer->finish(code);
        if (idle_.size() < kMaxIdleHandles) {
            if (curl::Easy handle = transfer->take_easy()) {
                idle_.push_back(std::move(handle));
            }
        }
    }
}

// Handles leave curl before clear() destroys the transfers that own them; erasing inside the loop
// would invalidate its iterator. The queued transfers never reached curl, so they only need their
// completion called.
void HttpClient::Impl::cancel_all_locked(std::vector<std::unique_ptr<http::Transfer>> queued) {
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
