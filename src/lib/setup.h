#pragma once
// The start-up sequence's core steps, run once on the main thread when the event loop is ready and the
// main window exists (hidden): the data folder, the database, the error log, the managed Db, whether the
// window is shown, and the background work. The Qt side runs it from its setup hook and owns what lies
// outside the core.

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "lib/long_lived.h"
#include "lib/start_reads.h"
#include "runtime/async/component.h"
#include "runtime/command/app_handle.h"
#include "runtime/command/command_row.h"

namespace lib {

// The argument of a start by the login item; the window then stays hidden.
inline constexpr std::string_view kBackgroundArgument = "--background";

// Builds the tray icon; the Qt side supplies it. Its error is fatal like every other setup error.
using TrayStep = std::function<std::expected<void, std::string>()>;

// `args` are the process's arguments, the program path included; `reads` are the start-up's slow reads,
// made while the web engine starts (early_start_reads), their error setup's fatal error. An error is fatal:
// its text is the message for standard error, and the process ends. On success, the page's command rows,
// built over `objects` (which must outlive them); no call can arrive before they exist, since setup holds
// the event loop. `tray` runs once the database is managed and before the login item is applied, so a
// start that cannot open its database never shows a tray icon. The background work goes into `components`
// in start order and is started before the rows are built; `objects.start_quit_timer` then arms the quit
// timer among them. The caller stops `components` at the exit, before `objects` and the runtime go.
[[nodiscard]] std::expected<std::vector<runtime::CommandRow>, std::string> setup(
    runtime::AppHandle& app, std::span<const std::string> args, LongLived& objects,
    runtime::ComponentList& components, StartReadsResult reads, const TrayStep& tray = {});

// True when one argument equals "--background" exactly.
[[nodiscard]] bool started_in_background(std::span<const std::string> args);

}  // namespace lib
