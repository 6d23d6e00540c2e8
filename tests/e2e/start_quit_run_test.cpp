// A quit signal during the start-up: while the key store's tool never answers, while another program holds
// the database locked, while the main thread is held outright, and while a start-up read waits in the
// kernel. The program ends within the quit's bound in every case, ends what it started, and never aborts.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/fd.h"
#include "program_fixture.h"
#include "support/temp_home.h"

// Named, since the real-program tests are compiled together: their anonymous namespaces meet.
namespace start_quit_run {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::eventually;
using e2e::kLeftRunning;
using e2e::kStartLimit;

// How long a quit signal may take to end the program, whatever it finds.
constexpr auto kQuitBound = e2e::kQuitLimit;
// The program's own bound for the main thread to begin the exit, after which it ends the process itself.
constexpr auto kExitBeginBound = 1500ms;
// How long the tests wait for an end before they call the program deaf: past the exit's own bound for work
// that does not end (5 s) and past SQLite's busy wait (5 s).
constexpr auto kDeafAfter = 10s;
constexpr std::string_view kHeld = "the main thread did not begin the exit";

// True while `pid` is a process that has not ended (a zombie has ended).
bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    const auto state = line.find(") ");
    return state != std::string::npos && line.size() > state + 2 && line[state + 2] != 'Z';
}

// True when the process `pid` has a descriptor open on `file`.
bool has_open(pid_t pid, const fs::path& file) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (fs::read_symlink(entry.path(), error) == file) {
            return true;
        }
    }
    return false;
}

// True once `signal` no longer waits for the process `pid`: a thread of it has taken it.
bool signal_taken(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("ShdPnd:")) {
            return (std::stoull(line.substr(7), nullptr, 16) & (1ULL << (signal - 1))) == 0;
        }
    }
    return false;
}

class StartQuitRun : public e2e::ProgramTest {
  protected:
    [[nodiscard]] fs::path data_dir() const { return home_.data_home() / e2e::kIdentifier; }
    [[nodiscard]] fs::path database() const { return data_dir() / "lumenhaven.db"; }
};

// A key store whose tool never answers (a locked keyring whose prompt nobody answers): the stand-in
// `secret-tool` first on PATH notes its process id and its blocked signals, and then waits, as the same
// process, for good.
TEST_F(StartQuitRun, AQuitWhileTheKeyStoreNeverAnswersEndsTheProgramAndTheTool) {
    const fs::path pids = home_.root() / "secret-tool.pids";
    const fs::path masks = home_.root() / "secret-tool.masks";
    const fs::path tool = home_.root() / "stand-ins" / "secret-tool";
    // The mask is read by the shell itself: a child such as grep could read it while the shell has every
    // signal blocked around its own fork.
    test_support::write_file(tool,
                             "#!/bin/sh\nwhile IFS= read -r line; do case $line in SigBlk*) echo \"$line\";; "
                             "esac; done < /proc/$$/status >> '" +
                                 masks.string() + "'\necho $$ >> '" + pids.string() + "'\nexec sleep 600\n");
    ::chmod(tool.c_str(), 0755);
    std::vector<pid_t> started;
    const auto read_pids = [&] {
        started.clear();
        std::ifstream in(pids);
        for (pid_t pid = 0; in >> pid;) {
            started.push_back(pid);
        }
        return !started.empty();
    };
    // Whatever the outcome, no stand-in outlives the test.
    struct Sweep {
        std::vector<pid_t>& pids;
        ~Sweep() {
            for (const pid_t pid : pids) {
                ::kill(pid, SIGKILL);
            }
        }
    } sweep{started};

    auto program = start({}, "keystore.log");
    ASSERT_TRUE(program->started());
    ASSERT_TRUE(eventually(read_pids, kStartLimit)) << "the start-up never asked the key store\n"
                                                    << program->log();

    const auto [status, took] = program->quit(SIGTERM, kDeafAfter);
    ASSERT_TRUE(status) << "still running " << kDeafAfter.count() << " s after SIGTERM\n" << program->log();
    std::printf("quit while the key store's tool waits: %lld ms\n", static_cast<long long>(took.count()));
    EXPECT_LT(took, kQuitBound) << program->log();
    EXPECT_EQ(*status, 0) << program->log();
    read_pids();
    for (const pid_t pid : started) {
        EXPECT_FALSE(alive(pid)) << "the key store's tool " << pid << " was left running";
    }
    // The program blocks the quit signals in all its threads; its children start with none blocked.
    std::ifstream mask_lines(masks);
    for (std::string line; std::getline(mask_lines, line);) {
        EXPECT_EQ(line, "SigBlk:\t0000000000000000");
    }
    const std::string log = program->log();
    EXPECT_EQ(log.find(kLeftRunning), std::string::npos) << log;
    EXPECT_EQ(log.find(kHeld), std::string::npos) << log;
    // The database was opened before the key store was asked: nothing of it is left half-written.
    EXPECT_FALSE(fs::exists(data_dir() / "lumenhaven.db-journal"));
}

// Another program holds the database with an exclusive lock for the whole run (a copy of the program
// stuck in a write, a backup tool).
class LockedDatabase {
  public:
    explicit LockedDatabase(const fs::path& file) {
        fs::create_directories(file.parent_path());
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) {
            return;
        }
        held_ = sqlite3_exec(db_, "CREATE TABLE holder(x); BEGIN EXCLUSIVE; INSERT INTO holder VALUES (1);",
                             nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~LockedDatabase() { sqlite3_close(db_); }
    LockedDatabase(const LockedDatabase&) = delete;
    LockedDatabase& operator=(const LockedDatabase&) = delete;

    [[nodiscard]] bool held() const { return held_; }

  private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

TEST_F(StartQuitRun, ALockedDatabaseEndsTheStartWithItsMessageAndAFailingStatus) {
    const LockedDatabase lock(database());
    ASSERT_TRUE(lock.held());
    auto program = start({}, "locked.log");
    ASSERT_TRUE(program->started());
    // Past SQLite's busy wait (5 s) and a slow start.
    const auto status = program->wait(kStartLimit);
    ASSERT_TRUE(status.has_value()) << program->log();
    const std::string log = program->log();
    // -1 is an end by a signal (an abort).
    EXPECT_GT(*status, 0) << "status " << *status << "\n" << log;
    EXPECT_NE(log.find("error while running setup: database: sqlite: database is locked"), std::string::npos)
        << log;
}

TEST_F(StartQuitRun, AQuitDuringTheBusyWaitOnALockedDatabaseEndsAtOnce) {
    const LockedDatabase lock(database());
    ASSERT_TRUE(lock.held());
    auto program = start({}, "locked-quit.log");
    ASSERT_TRUE(program->started());
    // The file is opened right before the first read that meets the lock.
    ASSERT_TRUE(
        eventually([&] { return has_open(program->pid(), database()) || !program->running(); }, kStartLimit))
        << program->log();
    ASSERT_TRUE(program->running()) << program->log();

    const auto [status, took] = program->quit(SIGTERM, kDeafAfter);
    ASSERT_TRUE(status) << "still running " << kDeafAfter.count() << " s after SIGTERM\n" << program->log();
    std::printf("quit during the busy wait: %lld ms\n", static_cast<long long>(took.count()));
    EXPECT_LT(took, kQuitBound) << program->log();
    // The user asked for the end: an orderly one, not the database's failure.
    EXPECT_EQ(*status, 0) << program->log();
    EXPECT_EQ(program->log().find("database is locked"), std::string::npos) << program->log();
}

// The main thread held for good where the program cannot end the wait itself: the single-instance lock
// file held by another process (a copy of the program stuck in its own start). The quit signal still ends
// the process, shortly after its bound, and names where the main thread was held.
TEST_F(StartQuitRun, AQuitWhileTheMainThreadIsHeldEndsTheProcessNamingTheStage) {
    const fs::path lock_file = home_.runtime_dir() / (std::string(e2e::kIdentifier) + ".lock");
    const platform::Fd lock(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(lock.open());
    ASSERT_EQ(::flock(lock.get(), LOCK_EX), 0);

    auto program = start({}, "held.log");
    ASSERT_TRUE(program->started());
    ASSERT_TRUE(
        eventually([&] { return has_open(program->pid(), lock_file) || !program->running(); }, kStartLimit))
        << program->log();
    ASSERT_TRUE(program->running()) << program->log();

    const auto [status, took] = program->quit(SIGTERM, kDeafAfter);
    ASSERT_TRUE(status) << "still running " << kDeafAfter.count() << " s after SIGTERM\n" << program->log();
    std::printf("quit with the main thread held: %lld ms\n", static_cast<long long>(took.count()));
    // Ended by the program itself, not by the signal's default action, and shortly after the bound.
    EXPECT_EQ(*status, 128 + SIGTERM) << program->log();
    EXPECT_GE(took, kExitBeginBound);
    EXPECT_LT(took, 4s) << program->log();
    const std::string log = program->log();
    EXPECT_NE(log.find(std::string(kHeld)), std::string::npos) << log;
    EXPECT_NE(log.find("held in stage \"plugins\""), std::string::npos) << log;
}

// A read lease that this process holds on a file: another process's open of it for writing waits in the
// kernel until the lease is given up or the kernel breaks it (after 45 s by default), as a read on a network
// mount that stopped answering does. The kernel tells the holder with SIGIO, which is noted here.
class LeasedFile {
  public:
    explicit LeasedFile(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream{file};
        struct sigaction noted {};
        noted.sa_handler = [](int) { opened_.store(true); };
        ::sigaction(SIGIO, &noted, &previous_);
        fd_.reset(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd_.open()) {
            error_ = std::string("cannot open the file: ") + std::strerror(errno);
        } else if (::fcntl(fd_.get(), F_SETLEASE, F_RDLCK) != 0) {
            const int refusal = errno;
            refused_ = true;
            error_ = leases_off()
                         ? std::string("file leases are off (/proc/sys/fs/leases-enable is 0)")
                         : std::string("the file system refuses a read lease: ") + std::strerror(refusal);
        }
    }
    ~LeasedFile() {
        fd_.reset();
        ::sigaction(SIGIO, &previous_, nullptr);
    }
    LeasedFile(const LeasedFile&) = delete;
    LeasedFile& operator=(const LeasedFile&) = delete;

    [[nodiscard]] bool held() const { return error_.empty(); }
    // True when this system grants no lease here: leases are off, or the file system refuses them.
    [[nodiscard]] bool refused() const { return refused_; }
    // Why the lease is not held; empty while it is.
    [[nodiscard]] const std::string& error() const { return error_; }
    // True once another process's open waited on the lease.
    [[nodiscard]] static bool opened() { return opened_.load(); }

  private:
    static bool leases_off() {
        std::ifstream setting("/proc/sys/fs/leases-enable");
        int enabled = 1;
        return setting >> enabled && enabled == 0;
    }

    static inline std::atomic<bool> opened_{false};
    platform::Fd fd_;
    struct sigaction previous_ {};
    bool refused_ = false;
    std::string error_;
};

// The quit comes while the main thread waits for the single-instance lock, before the start-up reads begin;
// the lock is then let go, so the start goes on to its reads and ends there, while the database's open waits
// in the kernel for good. What is left of the shut-down is still bounded by the quit's: the process ends
// shortly after it, naming the reads.
TEST_F(StartQuitRun, AQuitBeforeTheStartUpReadsIsNotHeldByAReadWaitingInTheKernel) {
    const fs::path lock_file = home_.runtime_dir() / (std::string(e2e::kIdentifier) + ".lock");
    platform::Fd lock(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(lock.open());
    ASSERT_EQ(::flock(lock.get(), LOCK_EX), 0);
    const LeasedFile lease(database());
    if (lease.refused()) {
        GTEST_SKIP() << "needs a read lease on the database: " << lease.error();
    }
    ASSERT_TRUE(lease.held()) << lease.error();

    auto program = start({}, "held-read.log");
    ASSERT_TRUE(program->started());
    ASSERT_TRUE(
        eventually([&] { return has_open(program->pid(), lock_file) || !program->running(); }, kStartLimit))
        << program->log();
    ASSERT_TRUE(program->running()) << program->log();

    const auto asked = std::chrono::steady_clock::now();
    program->signal(SIGTERM);
    ASSERT_TRUE(eventually([&] { return signal_taken(program->pid(), SIGTERM); }, kDeafAfter))
        << program->log();
    lock.reset();
    const auto status = program->wait(kDeafAfter);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    ASSERT_TRUE(status) << "still running " << kDeafAfter.count() << " s after SIGTERM (the database's open "
                        << (LeasedFile::opened() ? "waits" : "never waited") << " on the lease)\n"
                        << program->log();
    std::printf("quit before the start-up reads, one held in the kernel: %lld ms\n",
                static_cast<long long>(took.count()));
    EXPECT_TRUE(LeasedFile::opened()) << "the start-up reads never opened the database\n" << program->log();
    EXPECT_EQ(*status, 128 + SIGTERM) << program->log();
    EXPECT_LT(took, 4s) << program->log();
    const std::string log = program->log();
    EXPECT_NE(log.find("held in stage \"start-up reads\""), std::string::npos) << log;
}

}  // namespace
}  // namespace start_quit_run
