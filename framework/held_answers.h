#pragma once
// Big answers waiting for the page to read them from the application scheme. The web channel writes each
// message as JSON, escaping the answer's text inside it, and the page parses that message before it can
// parse the answer: beyond a few tens of kilobytes this costs several times what the text does. A held
// answer's bytes instead reach the page once, as a response of the app scheme, and are parsed once.
//
// An answer is held under an id of 128 secure random bits, which only the bridge's signal to the page that
// made the call carries. It is served once, to a request from the app's own origin (the scheme handler's
// check): taking it forgets it, and an answer not taken within the limit is forgotten too, so an id never
// reads anything a second time. GUI thread only.

#include <QByteArray>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/clock.h"

namespace framework {

// The app scheme's path under which held answers are read: kAppOrigin + kHeldAnswerPath + id.
inline constexpr std::string_view kHeldAnswerPath = "/__answer/";

class HeldAnswers {
  public:
    // The page reads an answer as soon as the bridge tells it the id; the limit only bounds what a page that
    // went away leaves behind.
    static constexpr std::chrono::seconds kLimit{60};

    explicit HeldAnswers(const runtime::Clock& clock, std::chrono::seconds limit = kLimit);

    // 32 lower-case hex digits from 16 secure random bytes; nothing when the random source fails. Any thread.
    [[nodiscard]] static std::optional<std::string> new_id();

    void hold(std::string id, QByteArray body);
    // The body held under `id`, forgotten by this call; nothing for an id unknown, taken or past the limit.
    [[nodiscard]] std::optional<QByteArray> take(std::string_view id);
    [[nodiscard]] std::size_t size() const { return held_.size(); }

  private:
    struct Held {
        QByteArray body;
        std::chrono::steady_clock::time_point until;
    };
    void forget_expired();

    const runtime::Clock& clock_;
    std::chrono::seconds limit_;
    std::map<std::string, Held, std::less<>> held_;
};

}  // namespace framework
