#pragma once
// Whether a call that reached the bridge may go on at all. The invoke key alone is not enough: only the
// window "main" showing one of the app's own origins may call. Which frame of that page sent a call cannot be
// known here (a web-channel message does not say); keeping foreign script out of every frame is the page's
// Content-Security-Policy's job.

#include <string>
#include <string_view>
#include <vector>

namespace framework {

struct CallSource {
    std::string_view key;           // the key the call carried
    std::string_view window_label;  // the window whose page made the call
    std::string_view page_url;      // the URL the page shows at the time of the call
};

enum class GateVerdict { accepted, wrong_key, wrong_window, wrong_origin };

// The origin ("scheme://host[:port]") of an absolute URL, lower-cased scheme and host; empty when the text
// has none.
[[nodiscard]] std::string origin_of(std::string_view url);

class CallGate {
  public:
    // `origins`: the allowed page origins, e.g. "lumenhaven://localhost".
    CallGate(std::string key, std::vector<std::string> origins);

    [[nodiscard]] GateVerdict check(const CallSource& source) const;
    [[nodiscard]] bool origin_allowed(std::string_view url) const;
    [[nodiscard]] const std::string& key() const { return key_; }

  private:
    std::string key_;
    std::vector<std::string> origins_;
};

}  // namespace framework
