#pragma once
// The start-up sequence's core steps, run once on the main thread when the event loop is ready and the
// main window exists (hidden): the data folder, the database, the error log, the managed Db, and whether
// the window is shown. The Qt side runs it from its setup hook and owns what lies outside the core.

#include <expected>
#include <functional>
#include <span>
#include <string>

#include "lib/app_handle.h"
#include "lib/command.h"
#include "platform/autostart.h"
#include "platform/opener.h"
#include "runtime/component.h"

namespace lib {

// The argument of a start by the login item; the window then stays hidden.
inline constexpr std::string_view background_argument = "--background";

// Builds the tray icon; the Qt side supplies it. Its error is fatal like every other setup error.
using TrayStep = std::function<std::expected<void, std::string>()>;

// `args` are the process's arguments, the program path included. An error is fatal: its text is the
// message for standard error, and the process ends.
// `services` supplies the login item and the error log's recorder for its step, and gets the hook that arms
// the game-mode quit timer. `tray` runs once the database is managed and before the login item is applied,
// so a start that cannot open its database never shows a tray icon. The background work goes into
// `components` in start order and is started last; the caller stops it at the exit.
[[nodiscard]] std::expected<void, std::string> setup(AppHandle& app, std::span<const std::string> args,
                                                     Services& services, runtime::ComponentList& components,
                                                     const TrayStep& tray = {});

// True when one argument equals "--background" exactly.
[[nodiscard]] bool started_in_background(std::span<const std::string> args);

// The services of the running program: the process's error log, the system opener and the login item.
[[nodiscard]] Services production_services(platform::Opener& opener, platform::Autostart& autostart);

}  // namespace lib
