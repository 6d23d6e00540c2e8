#include "runtime/http_engine.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace runtime {

namespace {

// The thread sleeps at most this long when curl has no timer; new work and stop wake it at once.
constexpr int idle_wait_ms = 1000;
// At most this many finished easy handles are kept for reuse.
constexpr std::size_t max_idle_handles = 64;
// Ready descriptors taken from epoll per wait.
constexpr int events_per_wait = 64;

}  // namespace

HttpClient::Impl::Descriptor::~Descriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

HttpClient::Impl::Impl(HttpClientOptions options)
    : options_(std::move(options)),
      epoll_(epoll_create1(EPOLL_CLOEXEC)),
      wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      share_(curl_share_init()),
      multi_(curl_multi_init()) {
    epoll_event wake_event{};
    wake_event.events = EPOLLIN;
    wake_event.data.fd = wake_.get();
    if (epoll_.get() < 0 || wake_.get() < 0 || !share_ || !multi_ ||
        epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, wake_.get(), &wake_event) != 0) {
        throw std::runtime_error("HTTP client could not be created");
    }
    // TLS sessions are resumed across requests; every easy handle lives on one thread, so no share locks.
    curl_share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    CURLM* m = multi_.get();
    curl_multi_setopt(m, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    curl_multi_setopt(m, CURLMOPT_SOCKETFUNCTION, &Impl::on_socket);
    curl_multi_setopt(m, CURLMOPT_SOCKETDATA, static_cast<void*>(this));
    curl_multi_setopt(m, CURLMOPT_TIMERFUNCTION, &Impl::on_timer);
    curl_multi_setopt(m, CURLMOPT_TIMERDATA, static_cast<void*>(this));
    thread_ = std::thread([this] { run(); });
}

HttpClient::Impl::~Impl() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    thread_.join();
}

void HttpClient::Impl::wake() const {
    const std::uint64_t one = 1;
    // A full counter already means a pending wake-up, so a failed write loses nothing.
    [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof one);
}

void HttpClient::Impl::submit(std::unique_ptr<http::Transfer> transfer) {
    {
        const std::lock_guard lock(mutex_);
        if (!stopping_) {
            queue_.push_back(std::move(transfer));
        }
    }
    if (transfer) {
        transfer->fail(HttpError::cancelled);
        return;
    }
    wake();
}

int HttpClient::Impl::on_socket(CURL*, curl_socket_t socket, int what, void* self, void*) {
    auto& impl = *static_cast<Impl*>(self);
    if (what == CURL_POLL_REMOVE) {
        // The descriptor may already be closed (epoll then dropped it itself); nothing to undo either way.
        epoll_ctl(impl.epoll_.get(), EPOLL_CTL_DEL, socket, nullptr);
        return 0;
    }
    epoll_event event{};
    event.events =
        ((what & CURL_POLL_IN) != 0 ? EPOLLIN : 0U) | ((what & CURL_POLL_OUT) != 0 ? EPOLLOUT : 0U);
    event.data.fd = socket;
    if (epoll_ctl(impl.epoll_.get(), EPOLL_CTL_MOD, socket, &event) != 0 && errno == ENOENT) {
        epoll_ctl(impl.epoll_.get(), EPOLL_CTL_ADD, socket, &event);
    }
    return 0;
}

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
            incoming.swap(queue_);
            stop = stopping_;
        }
        if (stop) {
            cancel_all(std::move(incoming));
            return;
        }
        start_queued(std::move(incoming));
        wait_and_dispatch();
        collect_finished();
    }
}

void HttpClient::Impl::wait_and_dispatch() {
    int wait_ms = idle_wait_ms;
    if (timer_due_) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(*timer_due_ - std::chrono::steady_clock::now());
        wait_ms = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, idle_wait_ms));
    }
    std::array<epoll_event, events_per_wait> events{};
    const int ready = epoll_wait(epoll_.get(), events.data(), events_per_wait, wait_ms);
    int running = 0;
    for (int i = 0; i < ready; ++i) {
        const epoll_event& event = events[static_cast<std::size_t>(i)];
        if (event.data.fd == wake_.get()) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto drained = ::read(wake_.get(), &count, sizeof count);
            continue;
        }
        int flags = 0;
        flags |= (event.events & EPOLLIN) != 0 ? CURL_CSELECT_IN : 0;
        flags |= (event.events & EPOLLOUT) != 0 ? CURL_CSELECT_OUT : 0;
        flags |= (event.events & (EPOLLERR | EPOLLHUP)) != 0 ? CURL_CSELECT_ERR : 0;
        curl_multi_socket_action(multi_.get(), event.data.fd, flags, &running);
    }
    if (timer_due_ && std::chrono::steady_clock::now() >= *timer_due_) {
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
        if (!transfer->prepare(options_, share_.get(), std::move(reuse)) ||
            curl_multi_add_handle(multi_.get(), transfer->easy()) != CURLM_OK) {
            transfer->fail(HttpError::other);
            continue;
        }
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
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        const auto found = running_.find(easy);
        if (found == running_.end()) {
            continue;
        }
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
