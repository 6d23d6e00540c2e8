#pragma once
// The product account's state shared across the process: the feature list that the signed-in account
// grants (owned by the shell, reached through the account's deps) and the device-code sign-in in progress
// (a managed state). One of each per process.

#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

namespace account {

class FeatureList {
  public:
    // Replaces the list; true when it differs from the held one (length, texts or order).
    bool set(std::vector<std::string> features);
    [[nodiscard]] std::vector<std::string> snapshot() const;

  private:
    mutable std::shared_mutex mutex_;  // guards features_
    std::vector<std::string> features_;
};

// The account features this build turns on: none, whatever the account grants.
[[nodiscard]] std::vector<std::string> enabled_features(const FeatureList& features);

// The device code of the latest successful sign-in start.
class PendingSignIn {
  public:
    void replace(std::string device_code);
    void clear();
    [[nodiscard]] std::optional<std::string> code() const;

  private:
    mutable std::mutex mutex_;  // guards code_
    std::optional<std::string> code_;
};

}  // namespace account
