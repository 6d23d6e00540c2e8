#include "platform/running_steam_game.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/fd.h"

namespace platform {

namespace {

constexpr std::string_view kLaunchMark = "SteamLaunch";
constexpr std::string_view kAppIdKey = "AppId=";
// The wrapper's own words come first; what follows "--" is the game's command line, which it does not read.
constexpr std::size_t kCmdlineRead = 4096;

std::optional<std::uint32_t> app_id_value(std::string_view text) {
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value == 0 || value > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// The start of the file at `path` under `dir`, at most `buffer.size()` bytes, in one read into `buffer`:
// that is all the wrapper's words need, and a second read to meet the end would cost a system call per
// process. The view is into `buffer`.
std::optional<std::string_view> read_into(int dir, const char* path, std::string& buffer) {
    const Fd file(::openat(dir, path, O_RDONLY | O_CLOEXEC));
    if (!file.open()) {
        return std::nullopt;
    }
    const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
    if (got < 0) {
        return std::nullopt;
    }
    return std::string_view(buffer.data(), static_cast<std::size_t>(got));
}

std::vector<std::string_view> split_nul(std::string_view text) {
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        const auto end = text.find('\0');
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return parts;
}

// Field 22 of /proc/<pid>/stat, the start time in clock ticks since boot. The name field before it is in
// parentheses and may hold spaces and ")" itself, so fields are counted from after its last ")".
std::uint64_t start_time(int root, const char* pid) {
    std::string buffer(1024, '\0');
    const auto stat = read_into(root, (std::string(pid) + "/stat").c_str(), buffer);
    const auto close = stat ? stat->rfind(')') : std::string_view::npos;
    if (close == std::string_view::npos) {
        return 0;
    }
    std::string_view rest = stat->substr(close + 1);
    for (int field = 3; field <= 22; ++field) {
        rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
        const std::string_view value = rest.substr(0, rest.find(' '));
        if (field == 22) {
            std::uint64_t ticks = 0;
            std::from_chars(value.data(), value.data() + value.size(), ticks);
            return ticks;
        }
        rest.remove_prefix(value.size());
    }
    return 0;
}

bool is_pid(const char* name) {
    if (*name == '\0') {
        return false;
    }
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9') {
            return false;
        }
    }
    return true;
}

struct DirClose {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

std::optional<std::uint32_t> steam_launch_app_id(const std::vector<std::string_view>& argv) {
    std::size_t at = 0;
    while (at < argv.size() && argv[at] != kLaunchMark) {
        ++at;
    }
    for (++at; at < argv.size() && argv[at] != "--"; ++at) {
        if (argv[at].starts_with(kAppIdKey)) {
            return app_id_value(argv[at].substr(kAppIdKey.size()));
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> running_steam_app_in(const std::filesystem::path& proc_root, uid_t owner) {
    const std::unique_ptr<DIR, DirClose> root(::opendir(proc_root.c_str()));
    if (!root) {
        return std::nullopt;
    }
    const int root_fd = ::dirfd(root.get());
    std::optional<std::uint32_t> newest;
    std::uint64_t newest_start = 0;
    // One buffer and one path for the whole pass, which reads a file of every process of this user.
    std::string cmdline(kCmdlineRead, '\0');
    std::string path;
    while (const dirent* entry = ::readdir(root.get())) {
        if (!is_pid(entry->d_name)) {
            continue;
        }
        // The directory's owner is the process's effective user. Asking it costs a third of reading the
        // command line, and passes over the kernel's threads and the system's services, most of a
        // desktop's process list, without reading anything.
        struct stat process {};
        if (::fstatat(root_fd, entry->d_name, &process, 0) != 0 || process.st_uid != owner) {
            continue;
        }
        path.assign(entry->d_name).append("/cmdline");
        const auto words = read_into(root_fd, path.c_str(), cmdline);
        if (!words || words->find(kLaunchMark) == std::string_view::npos) {
            continue;
        }
        const auto app = steam_launch_app_id(split_nul(*words));
        if (!app) {
            continue;
        }
        const std::uint64_t started = start_time(root_fd, entry->d_name);
        if (!newest || started >= newest_start) {
            newest = app;
            newest_start = started;
        }
    }
    return newest;
}

}  // namespace platform
