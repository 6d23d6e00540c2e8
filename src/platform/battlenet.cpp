/*
 * Translates the agent's paths and builds the launcher's command line. The presence of wine_prefix
 * is the one switch: when set, the Wine forms are used, otherwise the native ones. The functions
 * only compute paths and never check that they exist.
 */
#include "platform/battlenet.h"

namespace platform {

namespace {

bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char lower_ascii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

BattlenetPlaces wine_battlenet_places(const std::filesystem::path& prefix) {
    return BattlenetPlaces{prefix / "drive_c/ProgramData/Battle.net/Agent", prefix};
}

std::filesystem::path agent_path(const BattlenetPlaces& places, std::string_view path) {
    // The length test comes first so that reading the first two characters stays in bounds.
    if (!places.wine_prefix || path.size() < 2 || !is_ascii_letter(path[0]) || path[1] != ':') {
        return std::filesystem::path(path);
    }
    std::string rest(path.substr(2));
    for (char& c : rest) {
        if (c == '\\') {
            c = '/';
        }
    }
    // Wine's drive links sit in dosdevices as "c:", "d:" and so on.
    const std::string drive{lower_ascii(path[0]), ':'};
    auto mapped = *places.wine_prefix / "dosdevices" / drive;
    // Leading slashes must go, because joining an absolute path would discard the prefix.
    // "C:\Games\Foo" becomes "/Games/Foo", then "Games/Foo", and ends as dosdevices/c:/Games/Foo
    // under the prefix.
    while (!rest.empty() && rest.front() == '/') {
        rest.erase(0, 1);
    }
    // A bare drive such as "D:\" gives the link itself, without a trailing slash.
    return rest.empty() ? mapped : mapped / rest;
}

std::filesystem::path launcher_app(const BattlenetPlaces& places, const std::filesystem::path& install_dir) {
    return install_dir / (places.wine_prefix ? "Battle.net.exe" : "Battle.net.app");
}

std::vector<std::string> launcher_argv(const BattlenetPlaces& places, const std::filesystem::path& app,
                                       std::string_view uid, std::string_view wine_program) {
    std::string game = "--game=" + std::string(uid);
    if (places.wine_prefix) {
        return {std::string(wine_program), app.string(), std::move(game)};
    }
    // An application bundle is a folder: open starts it and hands it the arguments after --args.
    return {"/usr/bin/open", "-a", app.string(), "--args", std::move(game)};
}

}  // namespace platform
