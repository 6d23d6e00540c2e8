/*
 * Carries out the commands that set, clear and locate the custom background, and the one that
 * opens the log folder. The background commands begin with start, which resolves the data folder
 * and reads the current setting. The setting and the image file cannot change in one step, so the
 * order of the two matters and differs between setting and clearing. Failures travel inside as
 * BackgroundError or SettingsError; reject logs them and turns them into the code string that
 * callers receive. A failed folder lookup is logged where it happens and passed on as it is.
 */
#include "backgrounds/backgrounds.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <sys/stat.h>

#include "db/db.h"
#include "db/identity.h"
#include "error_log/error_log.h"
#include "runtime/crypto/random.h"
#include "runtime/text/unicode.h"
#include "settings/background_value.h"
#include "settings/commands.h"
#include "settings/error.h"
#include "settings/store.h"

namespace backgrounds {
namespace {

constexpr std::string_view kModule = "background_store";

// Logs the code and returns the same code, so the detail of a BackgroundError does not reach the
// caller. The overloads below pick the log module by error type; use one of them once per failure,
// or it is logged twice.
std::unexpected<std::string> reject(std::string_view code, std::string_view module) {
    error_log::record(code, module);
    return std::unexpected(std::string(code));
}

std::unexpected<std::string> reject(const BackgroundError& error) {
    return reject(error_code(error), kModule);
}

std::unexpected<std::string> reject(const settings::SettingsError& error) {
    return reject(settings::error_code(error), settings::kModule);
}

BackgroundError io_error(const std::error_code& error) {
    return BackgroundError{BackgroundError::Kind::io, error.message()};
}

// The common start of the background commands: the data folder and the stored theme_background.
struct Start {
    std::filesystem::path app_data_dir;
    std::string theme_background;
};

// The theme_background returned is a snapshot from before the command changes anything, which
// theme_background_set_custom needs to find the old file. The folder error is returned without
// reject because app_data_dir has already recorded it.
std::expected<Start, std::string> start(const AppDataDirResolver& resolve, db::Db& db) {
    auto dir = app_data_dir(resolve);
    if (!dir) {
        return std::unexpected(std::move(dir.error()));
    }
    auto loaded = settings::load(db);
    if (!loaded) {
        return reject(loaded.error());
    }
    return Start{std::move(*dir), std::move(loaded->theme_background)};
}

// Checks and copies the chosen image; the new file's name on success.
std::expected<std::string, BackgroundError> copy_chosen_image(const std::filesystem::path& app_data_dir,
                                                              std::string_view path) {
    // Keeps the extension as found for the error detail, while the normalised one goes into the
    // new name. A path with no extension is looked up, and reported, as "".
    const auto found = chosen_extension(path);
    const auto extension = accepted_extension(found.value_or(""));
    if (!extension) {
        return std::unexpected(
            BackgroundError{BackgroundError::Kind::unsupported_format, found.value_or("")});
    }
    const std::string source(path);
    struct stat info {};
    if (::stat(source.c_str(), &info) != 0) {
        return std::unexpected(io_error(std::error_code(errno, std::generic_category())));
    }
    // A file of exactly 52428800 bytes passes; one byte more is refused. The size is checked
    // before the folder is created, so an oversized image leaves nothing behind.
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxBackgroundBytes) {
        return std::unexpected(BackgroundError{BackgroundError::Kind::too_large, ""});
    }
    const auto folder = background_folder(app_data_dir);
    std::error_code error;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(folder, error);
    if (error) {
        return std::unexpected(io_error(error));
    }
    // A fresh name for each copy means the file that the current setting names is not overwritten,
    // even when the same image is chosen again.
    auto uuid = runtime::new_uuid_v4();
    if (!uuid) {
        return std::unexpected(BackgroundError{BackgroundError::Kind::io, uuid.error().detail});
    }
    std::string name = *uuid + "." + *extension;
    if (auto copied = copy_background_image(source, folder / name); !copied) {
        return std::unexpected(io_error(copied.error()));
    }
    return name;
}

}  // namespace

std::expected<std::filesystem::path, std::string> app_data_dir(const AppDataDirResolver& resolve) {
    auto dir = resolve();
    if (!dir) {
        error_log::record("app_data_dir_error", "app");
        // The caller gets the code with the detail appended, while the log gets the bare code.
        return std::unexpected("app_data_dir_error: " + dir.error());
    }
    return dir;
}

std::filesystem::path background_folder(const std::filesystem::path& app_data_dir) {
    return app_data_dir / "backgrounds";
}

std::expected<void, BackgroundError> remove_custom_background(const std::filesystem::path& app_data_dir,
                                                              std::string_view value) {
    const auto file = custom_background_file(value);
    if (!file) {
        return std::unexpected(file.error());
    }
    // The value names no custom file, so there is nothing to delete and the call succeeds.
    if (!*file) {
        return {};
    }
    std::error_code error;
    std::filesystem::remove(background_folder(app_data_dir) / **file, error);
    // A file that is already gone counts as removed, so the call can be repeated.
    if (error && error != std::errc::no_such_file_or_directory) {
        return std::unexpected(io_error(error));
    }
    return {};
}

std::expected<void, std::string> theme_background_set_custom(const AppDataDirResolver& resolve, db::Db& db,
                                                             std::string_view path) {
    const auto started = start(resolve, db);
    if (!started) {
        return std::unexpected(started.error());
    }
    // Copy first, then store, then delete the old file: if the copy or the store fails, the
    // setting still names the old image and that image is still there.
    const auto name = copy_chosen_image(started->app_data_dir, path);
    if (!name) {
        return reject(name.error());
    }
    if (auto stored = settings::set_checked(db, "theme_background",
                                            std::string(settings::kCustomBackgroundPrefix) + *name);
        !stored) {
        // No roll-back: the copy stays, unnamed by any setting.
        return reject(stored.error());
    }
    // Works on the value loaded before the store; the value stored now would name the new copy and
    // delete it. An error here is returned although the new background is already in effect.
    if (auto removed = remove_custom_background(started->app_data_dir, started->theme_background); !removed) {
        return reject(removed.error());
    }
    return {};
}

std::expected<void, std::string> theme_background_clear(const AppDataDirResolver& resolve, db::Db& db) {
    const auto started = start(resolve, db);
    if (!started) {
        return std::unexpected(started.error());
    }
    // Here the file goes before the setting. If the store then fails, the setting names a missing
    // file, which theme_background_path answers with none, and a second clear gets past this step.
    if (auto removed = remove_custom_background(started->app_data_dir, started->theme_background); !removed) {
        return reject(removed.error());
    }
    if (auto stored = settings::set_checked(db, "theme_background", "default"); !stored) {
        return reject(stored.error());
    }
    return {};
}

std::expected<std::optional<std::string>, std::string> theme_background_path(
    const AppDataDirResolver& resolve, db::Db& db) {
    const auto started = start(resolve, db);
    if (!started) {
        return std::unexpected(started.error());
    }
    const auto file = custom_background_file(started->theme_background);
    if (!file) {
        return reject(file.error());
    }
    // No custom background is set. The caller sees the same empty result as for a missing image
    // below.
    if (!*file) {
        return std::nullopt;
    }
    const auto image = background_folder(started->app_data_dir) / **file;
    std::error_code error;
    // With the error_code overload a failed lookup gives false instead of throwing, so a missing
    // or unreadable image also ends as none.
    if (!std::filesystem::is_regular_file(image, error)) {
        return std::nullopt;
    }
    // The result is text, so path bytes that are not valid UTF-8 come back replaced and may no
    // longer open the file.
    return runtime::unicode::decode_lossy(image.native());
}

std::expected<void, std::string> error_log_reveal(const AppDataDirResolver& resolve,
                                                  const FolderOpener& open_folder,
                                                  const std::stop_token& stop) {
    const auto dir = app_data_dir(resolve);
    if (!dir) {
        return std::unexpected(dir.error());
    }
    const auto logs = *dir / "logs";
    std::error_code error;
    std::filesystem::create_directories(logs, error);
    bool opened = false;
    // The opener is called once the folder has been created or found and its status could be read;
    // any earlier error leaves opened false.
    if (!error) {
        (void)std::filesystem::status(logs, error);
        opened = !error && open_folder(logs).has_value();
    }
    // A failure after a stop request returns the same code but is not logged. A folder that did
    // open counts as success even if a stop was requested.
    if (!opened && stop.stop_requested()) {
        return std::unexpected(std::string("error_log_reveal_error"));
    }
    if (!opened) {
        return reject("error_log_reveal_error", "error_log");
    }
    return {};
}

}  // namespace backgrounds
