/*
 * Joins label and message, so "open" with ENOENT typically gives "open: No such file or
 * directory".
 */
#include "platform/errno_text.h"

#include <system_error>

namespace platform {

std::string errno_text(std::string_view what, int error) {
    std::string text(what);
    text += ": ";
    text += std::generic_category().message(error);
    return text;
}

}  // namespace platform
