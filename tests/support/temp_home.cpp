/*
 * Redirects the process's home and XDG variables into a directory made by mkdtemp, undoes this on
 * destruction, and reads and writes whole files for tests. The constructor creates the folders
 * before it points the variables at them, and each change goes through set_env, which first
 * appends the old value to saved_. The environment belongs to the whole process, so two homes
 * alive at once must end in reverse order of creation.
 */
#include "support/temp_home.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>
#include <stdlib.h>

namespace test_support {

std::filesystem::path make_temp_dir(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the six X characters in place, so `pattern` holds the real directory name
    // once it succeeds.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed for " << pattern;
        return {};
    }
    return pattern;
}

TempHome::TempHome() : root_(make_temp_dir("lumenhaven-home")) {
    for (const auto& dir : {home(), data_home(), config_home(), cache_home(), runtime_dir()}) {
        std::filesystem::create_directories(dir);
    }
    std::filesystem::permissions(runtime_dir(), std::filesystem::perms::owner_all);
    set_env("HOME", home().string());
    set_env("XDG_DATA_HOME", data_home().string());
    set_env("XDG_CONFIG_HOME", config_home().string());
    set_env("XDG_CACHE_HOME", cache_home().string());
    set_env("XDG_RUNTIME_DIR", runtime_dir().string());
}

TempHome::~TempHome() {
    // Newest first matters when a variable was set twice: if its saved values are /a and then /b,
    // /a must be put back last.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second) {
            ::setenv(it->first.c_str(), it->second->c_str(), 1);
        } else {
            ::unsetenv(it->first.c_str());
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void TempHome::set_env(const std::string& name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name.c_str());
    // nullopt records that the variable was unset, which the destructor restores with unsetenv; a
    // variable set to an empty string comes back as empty.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        ADD_FAILURE() << "could not write " << path;
    }
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << file.rdbuf();
    return buffer.str();
}

}  // namespace test_support
