/*
 * Translates the application context into the framework's, largely as callbacks that run after
 * framework_context has returned, which is why they capture by value. Page requests are looked up
 * in the embedded table, asset requests are resolved against the backgrounds folder, and
 * permission questions go to the context module's rules. Identity, windows, page script and icon
 * are filled in once, while the context is built.
 */
#include "lib/qt/framework_context.h"

#include <fstream>

#include "context/asset_scope.h"
#include "context/page_endpoints.h"
#include "context/page_serving.h"
#include "context/permissions.h"

namespace lib::qt {

namespace {

framework::WindowDefinition window_definition(const context::WindowConfig& config) {
    framework::WindowDefinition definition;
    definition.label = config.label;
    definition.url = config.url;
    definition.title = config.title;
    definition.width = static_cast<int>(config.width);
    definition.height = static_cast<int>(config.height);
    definition.min_width = static_cast<int>(config.min_width);
    definition.min_height = static_cast<int>(config.min_height);
    definition.visible = config.visible;
    return definition;
}

// Enough of the file's start for the content-type signatures (fonts); the extension decides the rest.
std::string file_head(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string head(16, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Cuts the buffer to what was really read: a 5-byte file gives 5 bytes, not 5 followed by 11
    // zeros, and a file that cannot be opened gives an empty head.
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

framework::AssetAnswer resolve(std::string_view encoded_path, const std::filesystem::path& backgrounds) {
    framework::AssetAnswer answer;
    const auto file = context::resolve_asset(encoded_path, backgrounds);
    if (!file) {
        // Only a denial marked forbidden keeps its own status; every other failure is answered as
        // not found.
        answer.status = file.error() == context::AssetDenial::forbidden
                            ? framework::AssetAnswer::Status::forbidden
                            : framework::AssetAnswer::Status::not_found;
        return answer;
    }
    answer.status = framework::AssetAnswer::Status::ok;
    answer.file = *file;
    // Only the path and the type go into the answer; beyond the head, the file's content is not
    // read here.
    answer.content_type = std::string(context::content_type(file->string(), file_head(*file)));
    return answer;
}

framework::Permissions permissions() {
    framework::Permissions out;
    // The bridge only lets calls through from the window "main" showing the embedded page, which is exactly
    // the window and the content every grant names.
    out.granted = [](std::string_view key) {
        return context::command_allowed(key, context::kGrantedWindowPattern, true);
    };
    out.not_allowed_text = [](std::string_view key) { return context::not_allowed_by_acl(key); };
    out.not_supported_text = [](std::string_view key) { return context::not_supported(key); };
    out.opener_url_allowed = [](std::string_view url) { return context::opener_url_allowed(url); };
    return out;
}

}  // namespace

framework::Context framework_context(const context::AppContext& app,
                                     const std::filesystem::path& app_data_dir,
                                     const runtime::Endpoints& endpoints) {
    framework::Context out;
    out.identity = {app.product_name, app.version, app.identifier};
    for (const auto& window : app.windows) {
        out.windows.push_back(window_definition(window));
    }
    out.pages = [table = app.assets,
                 endpoints](std::string_view path) -> std::optional<framework::PageResponse> {
        auto page = context::serve_page(table, path);
        if (!page) {
            return std::nullopt;
        }
        // Tests the path that serve_page reports, not the requested one, so a request that it
        // answers with the index page is covered too. Other pages keep their body as served.
        if (page->path == "/index.html") {
            page->body = context::with_image_source(std::move(page->body), endpoints);
        }
        return framework::PageResponse{std::move(page->content_type), std::move(page->body)};
    };
    out.page_scripts = {context::page_endpoints_script(endpoints)};
    // The folder's path is worked out once, here, and each request is then checked against that
    // same path.
    out.assets = [backgrounds = context::backgrounds_dir(app_data_dir)](std::string_view path) {
        return resolve(path, backgrounds);
    };
    out.permissions = permissions();
    // Without a width or pixels, out.icon stays unset instead of holding an empty picture, so
    // readers must check it first.
    if (app.default_icon.width > 0 && !app.default_icon.rgba.empty()) {
        framework::Icon icon;
        icon.width = static_cast<int>(app.default_icon.width);
        icon.height = static_cast<int>(app.default_icon.height);
        icon.rgba.assign(app.default_icon.rgba.begin(), app.default_icon.rgba.end());
        // The installed icon's name is the identifier, as the desktop entry's is.
        icon.theme_name = app.identifier;
        out.icon = std::move(icon);
    }
    return out;
}

}  // namespace lib::qt
