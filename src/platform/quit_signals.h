#pragma once
// The quit signals, SIGTERM, SIGINT and SIGHUP (a shutdown or logout, Ctrl+C, a closed terminal), taken by a
// thread of their own instead of a handler on whichever thread the kernel picks. The signals are blocked in
// the thread that makes the object, and so in every thread started after it; the children the process
// helper starts get an empty mask of their own. A quit signal requests the start-up's stop and calls the
// quit hook, which asks the main thread for the orderly exit. The main thread says which stage it is in;
// when it has not begun the exit within the bound, whatever holds it (a library's synchronous call, a read
// stuck in the kernel), the process ends there: what was committed stays (SQLite's transactions, whole
// written lines), nothing is unwound, the stage goes to the standard error, and the status is 128 plus the
// signal's number.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace platform {

// How long the main thread has, after a quit signal, to begin the orderly exit.
inline constexpr std::chrono::milliseconds kExitBeginBound{1500};

class QuitSignals {
  public:
    // Make it on the main thread before any other thread starts, so that no thread takes the signals in
    // its place. One per process.
    explicit QuitSignals(std::chrono::milliseconds bound = kExitBeginBound);
    // Ends and joins the signal thread; the signals stay blocked, so one that comes later is ignored.
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // --- main thread ---
    // Names what the main thread does from now on ("plugins", "window", "setup", "event loop", ...); a
    // string literal, since the signal thread may read it at any time.
    void enter(const char* stage);
    // The main thread has begun the orderly exit: a quit signal no longer ends the process itself.
    void exit_begun();

    // --- any thread ---
    // Requested at the first quit signal; the waits of the start-up end on it.
    [[nodiscard]] std::stop_token stop_token() const { return stop_.get_token(); }
    [[nodiscard]] bool quit_requested() const { return stop_.stop_requested(); }
    // Replaces the quit hook: it runs on the signal thread at every quit signal, and runs here at once when
    // one came already. An empty function removes it; once this returns, no call of the previous hook runs.
    void on_quit(std::function<void()> hook);

  private:
    void take_signals();
    // Waits for the main thread to begin the exit within the bound; else ends the process.
    void watch_exit(int signal);

    std::chrono::milliseconds bound_;
    std::stop_source stop_;
    std::atomic<const char*> stage_{"start"};
    // Guards hook_, begun_ and closing_. The hook runs under it, so replacing the hook waits for a call
    // in progress.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> hook_;
    bool begun_ = false;
    bool closing_ = false;
    std::thread thread_;
};

}  // namespace platform
