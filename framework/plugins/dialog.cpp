/*
 * Answers the page's open command with a QFileDialog while the event loop keeps running. handle()
 * reads the options through small lenient helpers, sets up the dialog, connects two of its signals
 * and returns before the user has chosen. The answer comes later from whichever connected lambda
 * fires first, so each keeps its own copy of the responder.
 */
#include "framework/plugins/dialog.h"

#include <QFileDialog>

#include <nlohmann/json.hpp>

#include "framework/window.h"

namespace framework::plugins {
namespace {

// A missing key or a value of another type gives a null QString, so a malformed option counts as
// not given.
QString text_of(const nlohmann::json& options, const char* key) {
    const auto it = options.find(key);
    return it != options.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                  : QString();
}

// Only a JSON true counts: 1 or "true" gives false.
bool flag_of(const nlohmann::json& options, const char* key) {
    const auto it = options.find(key);
    return it != options.end() && it->is_boolean() && it->get<bool>();
}

// "Images (*.png *.jpg)" for {name: "Images", extensions: ["png", "jpg"]}.
QStringList name_filters(const nlohmann::json& options) {
    QStringList filters;
    const auto it = options.find("filters");
    if (it == options.end() || !it->is_array()) {
        return filters;
    }
    for (const auto& filter : *it) {
        if (!filter.is_object()) {
            continue;
        }
        QStringList patterns;
        if (const auto extensions = filter.find("extensions");
            extensions != filter.end() && extensions->is_array()) {
            for (const auto& extension : *extensions) {
                if (extension.is_string()) {
                    patterns << QStringLiteral("*.") + QString::fromStdString(extension.get<std::string>());
                }
            }
        }
        filters << text_of(filter, "name") + QStringLiteral(" (") + patterns.join(' ') + QStringLiteral(")");
    }
    return filters;
}

}  // namespace

bool Dialog::handle(std::string_view command, const nlohmann::json& args, Window& window,
                    const runtime::CommandResponder& responder) {
    if (command != "open") {
        return false;
    }
    const auto found = args.find("options");
    // find() on args that are not an object gives end(), so args of any shape lead to an empty
    // options object and with it the defaults.
    const nlohmann::json options =
        found != args.end() && found->is_object() ? *found : nlohmann::json::object();
    const bool multiple = flag_of(options, "multiple");
    const bool directory = flag_of(options, "directory");

    auto* dialog = new QFileDialog(&window, text_of(options, "title"), text_of(options, "defaultPath"));
    // The dialog outlives this call. Closing it deletes it, and as a child of the window it also
    // goes when the window is destroyed first.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // directory wins over multiple here, but multiple still shapes the answer: with both true the
    // user picks one folder and the page gets a list of one path, such as ["/tmp/a"].
    dialog->setFileMode(directory ? QFileDialog::Directory
                                  : (multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
    if (const QStringList filters = name_filters(options); !filters.isEmpty()) {
        dialog->setNameFilters(filters);
    }
    QObject::connect(
        dialog, &QFileDialog::filesSelected, dialog, [responder, multiple](const QStringList& files) {
            if (multiple) {
                nlohmann::json list = nlohmann::json::array();
                for (const QString& file : files) {
                    list.push_back(file.toStdString());
                }
                responder.resolve(list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
            } else {
                const nlohmann::json path =
                    files.isEmpty() ? nlohmann::json(nullptr) : nlohmann::json(files.first().toStdString());
                responder.resolve(path.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
            }
        });
    // Cancel, Escape or closing the dialog: no choice. A second answer after filesSelected is ignored.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [responder] { responder.resolve("null"); });
    dialog->open();
    return true;
}

}  // namespace framework::plugins
