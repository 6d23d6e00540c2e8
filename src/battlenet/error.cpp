/*
 * Gives each launch error its fixed code text, with the open error's text for a value outside the
 * enum.
 */
#include "battlenet/error.h"

namespace battlenet {

std::string_view error_code(Error error) {
    switch (error) {
        case Error::bad_uid:
            return "battlenet_bad_uid";
        case Error::not_installed:
            return "battlenet_not_installed";
        case Error::open_error:
            return "battlenet_open_error";
    }
    return "battlenet_open_error";
}

}  // namespace battlenet
