#pragma once
// One call from the page to a named command, as the framework hands it to the dispatcher. The framework
// only carries calls and answers; everything the call means is decided in the core.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace runtime {

struct CommandPayload {
    enum class Kind { json, bytes };
    Kind kind = Kind::json;
    // JSON text for Kind::json ("{}" for a call without arguments), the raw bytes for Kind::bytes.
    std::string data;
};

// Answers one call. Copies share one state: exactly one resolve or reject reaches the page, from any
// thread; later attempts are ignored and report false. When the last copy goes without an answer, the call
// is rejected "internal_error" then, so that no path that drops a responder leaves the page waiting.
class CommandResponder {
  public:
    // Receives (ok, JSON text of the reply or of the rejection value).
    using Send = std::function<void(bool ok, std::string json_text)>;

    explicit CommandResponder(Send send);

    bool resolve(std::string json_text) const;
    bool reject(std::string json_text) const;
    [[nodiscard]] bool answered() const;

  private:
    struct State {
        State() = default;
        State(const State&) = delete;
        State& operator=(const State&) = delete;
        ~State();

        std::atomic<bool> answered{false};
        Send send;
    };
    bool answer(bool ok, std::string json_text) const;

    std::shared_ptr<State> state_;
};

struct CommandCall {
    std::string name;
    CommandPayload payload;
    CommandResponder responder;
};

}  // namespace runtime
