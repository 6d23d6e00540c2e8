// XDG autostart: a desktop entry in $XDG_CONFIG_HOME/autostart (default ~/.config/autostart). The desktop
// session starts every entry it finds there at login; removing the file removes the login item.

#include "platform/autostart.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/errno_text.h"

namespace platform {

namespace {

constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

// One argument of an Exec value. Quoted when it holds a reserved character (the executable always is, so
// a path with spaces stays one argument); inside quotes ", `, $ and \ take a backslash.
std::string quote_argument(std::string_view arg, bool always) {
    if (!always && !arg.empty() && arg.find_first_of(kReserved) == std::string_view::npos) {
        return std::string(arg);
    }
    std::string out = "\"";
    for (const char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// A desktop-entry string value: backslash and control characters escaped (this applies before the Exec
// quoting is read back, so a quoted backslash ends up as four), and % doubled as Exec requires.
std::string escape_value(std::string_view value) {
    std::string out;
    for (const char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '%':
                out += "%%";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

class XdgAutostart final : public Autostart {
  public:
    XdgAutostart(std::string app_name, std::filesystem::path executable, std::vector<std::string> args,
                 std::string icon_name)
        : app_name_(std::move(app_name)),
          executable_(std::move(executable)),
          args_(std::move(args)),
          icon_name_(std::move(icon_name)) {}

    std::expected<void, std::string> enable() override {
        auto file = entry_path();
        if (!file) {
            return std::unexpected(file.error());
        }
        std::error_code ec;
        std::filesystem::create_directories(file->parent_path(), ec);
        if (ec) {
            return std::unexpected("could not create " + file->parent_path().string() + ": " + ec.message());
        }
        return write_replacing(*file, entry_text());
    }

    std::expected<void, std::string> disable() override {
        auto file = entry_path();
        if (!file) {
            return std::unexpected(file.error());
        }
        if (::unlink(file->c_str()) != 0 && errno != ENOENT) {
            return std::unexpected(errno_text("could not remove " + file->string(), errno));
        }
        return {};
    }

    std::expected<bool, std::string> is_enabled() override {
        auto file = entry_path();
        if (!file) {
            return std::unexpected(file.error());
        }
        struct stat info {};
        if (::stat(file->c_str(), &info) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) {
                return false;
            }
            return std::unexpected(errno_text("could not inspect " + file->string(), errno));
        }
        return true;
    }

  private:
    // Read at each call: the session's environment decides where the entry lives.
    std::expected<std::filesystem::path, std::string> entry_path() const {
        std::filesystem::path config;
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        if (xdg != nullptr && xdg[0] == '/') {
            config = xdg;
        } else {
            const char* home = std::getenv("HOME");
            if (home == nullptr || home[0] != '/') {
                return std::unexpected(std::string("no configuration folder: HOME is not set"));
            }
            config = std::filesystem::path(home) / ".config";
        }
        return config / "autostart" / (app_name_ + ".desktop");
    }

    std::string entry_text() const {
        std::string exec = quote_argument(executable_.string(), true);
        for (const auto& arg : args_) {
            exec += " " + quote_argument(arg, false);
        }
        const std::string icon = icon_name_.empty() ? "" : "Icon=" + escape_value(icon_name_) + "\n";
        return "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + escape_value(app_name_) +
               "\nComment=" + escape_value(app_name_) + " startup script\nExec=" + escape_value(exec) + "\n" +
               icon + "StartupNotify=false\nTerminal=false\n";
    }

    // A crash leaves either the old entry or the new one, never a torn file.
    static std::expected<void, std::string> write_replacing(const std::filesystem::path& file,
                                                            const std::string& text) {
        auto replacement = AtomicFile::create(file, 0644);
        if (!replacement) {
            return std::unexpected(errno_text("could not create a file in " + file.parent_path().string(),
                                              replacement.error().value()));
        }
        auto written = replacement->write(text);
        if (written) {
            written = replacement->commit();
        }
        if (!written) {
            return std::unexpected(errno_text("could not write " + file.string(), written.error().value()));
        }
        return {};
    }

    std::string app_name_;
    std::filesystem::path executable_;
    std::vector<std::string> args_;
    std::string icon_name_;
};

}  // namespace

std::unique_ptr<Autostart> make_autostart(std::string app_name, std::filesystem::path executable,
                                          std::vector<std::string> args, std::string icon_name) {
    return std::make_unique<XdgAutostart>(std::move(app_name), std::move(executable), std::move(args),
                                          std::move(icon_name));
}

}  // namespace platform
