#include "framework/plugins/opener.h"

#include <QThreadPool>

#include <nlohmann/json.hpp>

namespace framework::plugins {

Opener::Opener(Scope scope, OpenFunction open) : scope_(std::move(scope)), open_(std::move(open)) {}

bool Opener::handle(std::string_view command, const nlohmann::json& args, Window& /*window*/,
                    const runtime::CommandResponder& responder) {
    if (command != "open_url") {
        return false;
    }
    const auto it = args.find("url");
    if (it == args.end() || !it->is_string()) {
        responder.reject(
            nlohmann::json("invalid args `url` for command `open_url`: expected a string").dump());
        return true;
    }
    std::string url = it->get<std::string>();
    if (!scope_ || !scope_(url) || !open_) {
        responder.reject(nlohmann::json("Not allowed to open url " + url)
                             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        return true;
    }
    QThreadPool::globalInstance()->start([open = open_, responder, url = std::move(url)] {
        if (open(url)) {
            responder.resolve("null");
        } else {
            responder.reject(nlohmann::json("failed to open " + url)
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        }
    });
    return true;
}

}  // namespace framework::plugins
