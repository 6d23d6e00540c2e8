#pragma once
// The framework's view of the application context: the window, the page served from the embedded table,
// the asset scope over the backgrounds folder, the plugin-command permissions, the window icon and the
// page's outside addresses.

#include <filesystem>

#include "context/app_context.h"
#include "framework/context.h"
#include "runtime/http/endpoints.h"

namespace lib::qt {

// `app_data_dir` is the folder whose "backgrounds" the asset scheme may serve from.
[[nodiscard]] framework::Context framework_context(const context::AppContext& app,
                                                   const std::filesystem::path& app_data_dir,
                                                   const runtime::Endpoints& endpoints);

}  // namespace lib::qt
