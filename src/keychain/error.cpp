/*
 * Puts a fixed prefix for the kind before the stored text.
 */
#include "keychain/error.h"

namespace keychain {

std::string KeychainError::message() const {
    if (kind_ == Kind::io) {
        return "io: " + io_.message();
    }
    return "security CLI error: " + text_;
}

}  // namespace keychain
