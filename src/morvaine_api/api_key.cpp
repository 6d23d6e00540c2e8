#include "morvaine_api/api_key.h"

#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <stop_token>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "runtime/async/async.h"
#include "runtime/async/oneshot.h"

namespace morvaine_api {

namespace asio = boost::asio;

namespace {

// What a read hands each of its waiters: the store's answer, or what the read threw instead.
struct Outcome {
    std::exception_ptr error;
    ApiKeyResult result;
};

}  // namespace

// One cold read of the key store on the blocking pool. It belongs to its waiters: it ends with an answer
// for all of them, or with a stop once none is left, so it never outlives them by more than its tool takes
// to die.
struct ApiKeyCache::Read {
    std::stop_source stop;
    // Guarded by Shared::mutex. Each waiter is answered through its own one-shot, on its own executor.
    std::map<std::uint64_t, runtime::OneshotSender<Outcome>> waiters;
    std::uint64_t next_waiter = 0;
};

struct ApiKeyCache::Shared {
    // Guards state, read and the waiters of every read. Held only to look at or change them, never while a
    // read runs or an answer is sent.
    std::mutex mutex;
    // Outer none: not loaded yet. Inner none: loaded, no key stored.
    std::optional<std::optional<runtime::Secret>> state;
    // The read that a caller finding the cache cold joins; none when none runs or the running one has lost
    // its last waiter and been stopped.
    std::shared_ptr<Read> read;

    // A key or its absence fills a cold cache; a key set while the read ran is newer and stays.
    void fill(const ApiKeyResult& answer) {
        if (answer && !state) {
            state.emplace(*answer);
        }
    }

    // The read's end: every waiter gets its outcome.
    void finish(const std::shared_ptr<Read>& ended, const Outcome& outcome) {
        std::map<std::uint64_t, runtime::OneshotSender<Outcome>> waiters;
        {
            std::lock_guard lock(mutex);
            if (read == ended) {
                read.reset();
            }
            if (!outcome.error) {
                fill(outcome.result);
            }
            waiters.swap(ended->waiters);
        }
        for (auto& [id, waiter] : waiters) {
            (void)waiter.send(outcome);
        }
    }

    // A waiter that has its answer or stopped waiting; the last one to leave an unanswered read stops it.
    void leave(const std::shared_ptr<Read>& left, std::uint64_t id) {
        std::map<std::uint64_t, runtime::OneshotSender<Outcome>>::node_type waiter;
        bool last = false;
        {
            std::lock_guard lock(mutex);
            waiter = left->waiters.extract(id);
            last = !waiter.empty() && left->waiters.empty();
            if (last && read == left) {
                read.reset();
            }
        }
        if (last) {
            left->stop.request_stop();
        }
    }
};

ApiKeyCache::ApiKeyCache(const keychain::KeyStore& store, runtime::Runtime& runtime)
    : store_(store), runtime_(runtime), shared_(std::make_shared<Shared>()) {}

ApiKeyCache::~ApiKeyCache() = default;

asio::awaitable<ApiKeyResult> ApiKeyCache::async_get() {
    const auto executor = co_await asio::this_coro::executor;
    std::optional<runtime::OneshotReceiver<Outcome>> answer;
    std::shared_ptr<Read> read;
    std::uint64_t id = 0;
    bool first = false;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->state) {
            ApiKeyResult cached(*shared_->state);
            co_return cached;
        }
        first = !shared_->read;
        if (first) {
            shared_->read = std::make_shared<Read>();
        }
        read = shared_->read;
        id = read->next_waiter++;
        auto [sender, receiver] = runtime::make_oneshot<Outcome>(executor);
        read->waiters.emplace(id, std::move(sender));
        answer.emplace(std::move(receiver));
    }
    // Leaves the read however this wait ends: answered (nothing left to do), cancelled, or destroyed.
    struct Leave {
        std::shared_ptr<Shared> shared;
        std::shared_ptr<Read> read;
        std::uint64_t id;
        ~Leave() { shared->leave(read, id); }
    } leave{shared_, read, id};
    if (first) {
        start(read);
    }
    auto outcome = co_await answer->receive();
    if (!outcome) {
        // Every waiter still registered gets an answer, so an empty one-shot means this wait was cancelled.
        throw boost::system::system_error(asio::error::operation_aborted);
    }
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    co_return std::move(outcome->result);
}

void ApiKeyCache::start(const std::shared_ptr<Read>& read) {
    // The job watches the read's own stop rather than one caller's: the read goes on while anyone waits.
    auto job = [&store = store_, stop = read->stop.get_token()] {
        return runtime::unless_stopped(store.get(keychain::kSteamApiKeyAccount, stop), stop);
    };
    asio::co_spawn(runtime_.executor(), runtime_.run_blocking(std::move(job)),
                   [shared = shared_, read](std::exception_ptr error, ApiKeyResult result) {
                       shared->finish(read, Outcome{std::move(error), std::move(result)});
                   });
}

ApiKeyResult ApiKeyCache::get() {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->state) {
            return *shared_->state;
        }
    }
    auto read = store_.get(keychain::kSteamApiKeyAccount);
    std::lock_guard lock(shared_->mutex);
    shared_->fill(read);
    return read;
}

void ApiKeyCache::set(std::optional<runtime::Secret> key) {
    std::lock_guard lock(shared_->mutex);
    shared_->state.emplace(std::move(key));
}

asio::awaitable<ApiKeyResult> async_api_key(ApiKeyCache& cache) {
    return cache.async_get();
}

ApiKeyResult api_key(ApiKeyCache& cache) {
    return cache.get();
}

ApiKeySource api_key_source(ApiKeyCache& cache) {
    return [&cache] { return cache.async_get(); };
}

void set_cached_api_key(ApiKeyCache& cache, std::optional<runtime::Secret> key) {
    cache.set(std::move(key));
}

}  // namespace morvaine_api
