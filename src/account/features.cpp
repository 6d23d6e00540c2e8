#include "account/features.h"

namespace account {

bool FeatureList::set(std::vector<std::string> features) {
    std::unique_lock lock(mutex_);
    if (features_ == features) {
        return false;
    }
    features_ = std::move(features);
    return true;
}

std::vector<std::string> FeatureList::snapshot() const {
    std::shared_lock lock(mutex_);
    return features_;
}

std::vector<std::string> enabled_features(const FeatureList&) {
    // No account feature is switched on in this build; the list is read by nobody else.
    return {};
}

void PendingSignIn::replace(std::string device_code) {
    std::lock_guard lock(mutex_);
    code_ = std::move(device_code);
}

void PendingSignIn::clear() {
    std::lock_guard lock(mutex_);
    code_.reset();
}

std::optional<std::string> PendingSignIn::code() const {
    std::lock_guard lock(mutex_);
    return code_;
}

}  // namespace account
