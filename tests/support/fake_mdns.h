#pragma once
// An mDNS responder for tests: records what was announced and whether it was shut down, fails or refuses
// on request, and tells the latest announcement's owner what the test says, without touching the network.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/mdns.h"

namespace test_support {

class FakeMdns final : public platform::MdnsProvider {
  public:
    struct State {
        std::mutex mutex;  // guards every member below
        std::vector<platform::MdnsService> announced;
        int made = 0;
        int shut_down = 0;
        // When set, making a responder or announcing fails with this text.
        std::optional<std::string> fail_make;
        std::optional<std::string> fail_announce;
        // When set, announcing succeeds and reports this refusal to its outcome before returning.
        std::optional<std::string> refuse;
        platform::MdnsOutcome outcome;  // the latest announcement's, until its responder shuts down
    };

    std::expected<std::unique_ptr<platform::MdnsResponder>, std::string> make_responder() override {
        std::lock_guard lock(state_->mutex);
        if (state_->fail_make) {
            return std::unexpected(*state_->fail_make);
        }
        ++state_->made;
        return std::make_unique<Responder>(state_);
    }

    void fail_announce(std::optional<std::string> text) {
        std::lock_guard lock(state_->mutex);
        state_->fail_announce = std::move(text);
    }
    void fail_make(std::optional<std::string> text) {
        std::lock_guard lock(state_->mutex);
        state_->fail_make = std::move(text);
    }
    void refuse(std::optional<std::string> text) {
        std::lock_guard lock(state_->mutex);
        state_->refuse = std::move(text);
    }
    // What the system's responder decided later, told to the running announcement's owner.
    void tell(const std::optional<std::string>& problem) {
        platform::MdnsOutcome outcome;
        {
            std::lock_guard lock(state_->mutex);
            outcome = state_->outcome;
        }
        if (outcome) {
            outcome(problem);
        }
    }
    [[nodiscard]] std::vector<platform::MdnsService> announced() const {
        std::lock_guard lock(state_->mutex);
        return state_->announced;
    }
    [[nodiscard]] int made_count() const {
        std::lock_guard lock(state_->mutex);
        return state_->made;
    }
    [[nodiscard]] int shut_down_count() const {
        std::lock_guard lock(state_->mutex);
        return state_->shut_down;
    }

  private:
    class Responder final : public platform::MdnsResponder {
      public:
        explicit Responder(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::expected<void, std::string> announce(const platform::MdnsService& service,
                                                  platform::MdnsOutcome outcome) override {
            std::optional<std::string> refusal;
            {
                std::lock_guard lock(state_->mutex);
                if (state_->fail_announce) {
                    return std::unexpected(*state_->fail_announce);
                }
                state_->announced.push_back(service);
                state_->outcome = outcome;
                refusal = state_->refuse;
            }
            if (refusal && outcome) {
                outcome(refusal);
            }
            return {};
        }
        void shut_down() override {
            std::lock_guard lock(state_->mutex);
            ++state_->shut_down;
            state_->outcome = nullptr;
        }

      private:
        std::shared_ptr<State> state_;
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace test_support
