#pragma once
// The order of the updater's steps within one run of the program: a download needs an update that a check
// offered, an install needs a verified download, and only one step runs at a time. The steps themselves run
// elsewhere; each begin_* says whether the step may start now and each finish_* records how it ended.
// Not thread-safe: one thread (the plugin's) drives it.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "updater/error.h"
#include "updater/manifest.h"

namespace updater {

class Session {
  public:
    enum class State { idle, checking, offered, downloading, downloaded, installing, installed };

    [[nodiscard]] State state() const { return state_; }

    [[nodiscard]] std::expected<void, UpdaterError> begin_check();
    // The offered update (or none) replaces whatever was offered or downloaded before; a failed check
    // leaves the previous state.
    void finish_check(const std::expected<std::optional<Update>, UpdaterError>& result);

    // The update to download. With `version`, the offered update must be that version (the one the page
    // showed), else no_update.
    [[nodiscard]] std::expected<Update, UpdaterError> begin_download(
        std::optional<std::string_view> version = std::nullopt);
    // `verified` holds the artifact's bytes only when its signature was checked.
    void finish_download(std::expected<std::string, UpdaterError> verified);

    // The verified artifact to install.
    [[nodiscard]] std::expected<std::shared_ptr<const std::string>, UpdaterError> begin_install();
    // A failed install keeps the download, so it can be tried again.
    void finish_install(const std::expected<void, UpdaterError>& result);

  private:
    State state_ = State::idle;
    State before_check_ = State::idle;
    std::optional<Update> update_;
    std::shared_ptr<const std::string> artifact_;
};

}  // namespace updater
