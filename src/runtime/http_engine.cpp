#include "runtime/http_engine.h"

#include <stdexcept>

#include <pthread.h>

namespace runtime {

namespace {

// The thread sleeps at most this long between looks at its queue; a wake-up cuts it short.
constexpr int idle_wait_ms = 1000;
// At most this many finished easy handles are kept for reuse.
constexpr std::size_t max_idle_handles = 64;

}  // namespace

HttpClient::Impl::Impl(HttpClientOptions options)
    : options_(std::move(options)), share_(curl_share_init()), multi_(curl_multi_init()) {
    if (!share_ || !multi_) {
        throw std::runtime_error("HTTP client could not be created");
    }
    // TLS sessions are resumed across requests; every easy handle lives on one thread, so no share locks.
    curl_share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_multi_setopt(multi_.get(), CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    thread_ = std::thread([this] { run(); });
}

HttpClient::Impl::~Impl() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    curl_multi_wakeup(multi_.get());
    thread_.join();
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
    curl_multi_wakeup(multi_.get());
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
        int still_running = 0;
        curl_multi_perform(multi_.get(), &still_running);
        collect_finished();
        curl_multi_poll(multi_.get(), nullptr, 0, idle_wait_ms, nullptr);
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
