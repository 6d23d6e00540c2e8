/*
 * Gives up a reply as JSON text: text the body wrote is moved out, a kept value is serialised only
 * now.
 */
#include "runtime/command/command.h"

#include "runtime/text/json.h"

namespace runtime {

std::string Reply::take_text() && {
    if (auto* written = std::get_if<Written>(&content_)) {
        return std::move(written->text);
    }
    return json::dump(std::get<nlohmann::ordered_json>(content_));
}

}  // namespace runtime
