#include "runtime/crypto/secret.h"

#include <ostream>

#include <string.h>

namespace runtime {

Secret& Secret::operator=(const Secret& other) {
    if (this != &other) {
        wipe();
        text_ = other.text_;
    }
    return *this;
}

Secret& Secret::operator=(Secret&& other) noexcept {
    if (this != &other) {
        wipe();
        text_ = std::move(other.text_);
    }
    return *this;
}

Secret::~Secret() {
    wipe();
}

void Secret::wipe() noexcept {
    // explicit_bzero is not removed by the optimiser as a dead store.
    ::explicit_bzero(text_.data(), text_.size());
    text_.clear();
}

std::ostream& operator<<(std::ostream& stream, const Secret&) {
    return stream << "<secret>";
}

}  // namespace runtime
