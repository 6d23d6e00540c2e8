/*
 * The switch only breaks, so every PathError value yields the same message.
 */
#include "platform/paths.h"

namespace platform {

std::string_view path_error_message(PathError error) {
    switch (error) {
        case PathError::no_home:
            break;
    }
    return "unknown path: no home directory";
}

}  // namespace platform
