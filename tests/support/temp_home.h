#pragma once
// A private home folder for one test: HOME and the XDG_* folders point into a fresh temporary directory
// for the object's life, and the previous values come back afterwards.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

class TempHome {
  public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    [[nodiscard]] const std::filesystem::path& root() const { return root_; }
    [[nodiscard]] std::filesystem::path home() const { return root_ / "home"; }
    [[nodiscard]] std::filesystem::path data_home() const { return root_ / "home/.local/share"; }
    [[nodiscard]] std::filesystem::path config_home() const { return root_ / "home/.config"; }
    [[nodiscard]] std::filesystem::path cache_home() const { return root_ / "home/.cache"; }
    [[nodiscard]] std::filesystem::path runtime_dir() const { return root_ / "run"; }

    // Sets an environment variable for the fixture's life (restored with the rest).
    void set_env(const std::string& name, const std::optional<std::string>& value);

  private:
    std::filesystem::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A fresh empty directory under the system's temporary folder, removed by the caller.
[[nodiscard]] std::filesystem::path make_temp_dir(const std::string& prefix);

// Writes `bytes` to `path`, creating parent folders; fails the current test on error.
void write_file(const std::filesystem::path& path, std::string_view bytes);
[[nodiscard]] std::string read_file(const std::filesystem::path& path);

}  // namespace test_support
