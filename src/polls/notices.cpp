/*
 * Works out which notices a poll list calls for and keeps the record of the keys already handled.
 * pending_notices puts each poll through the invitation test and then the result test, and builds
 * a key, texts and a link for what passes. The caller compares those keys with the ones
 * parse_notified read from the stored text, then stores what next_notified returns, so the key
 * format must stay the same from one pass to the next.
 */
#include "polls/notices.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "runtime/text/json.h"
#include "runtime/text/percent_encoding.h"

namespace polls {

namespace {

constexpr std::string_view kInvitationBody = "Suggest games and vote in Lumenhaven.";
constexpr std::string_view kInstalledBody = "You have it installed. Ready to play.";
constexpr std::string_view kNotInstalledBody =
    "You don't have it installed yet; install it before the session.";

std::string text_or(const nlohmann::json& object, std::string_view key, std::string_view fallback) {
    auto text = runtime::json::text_field(object, key);
    return text ? std::move(*text) : std::string(fallback);
}

// A poll without a status compares unequal to "open" and so invites nobody. The creator is ruled
// out before the invitees are read, even if the list names them too.
bool invited(const nlohmann::json& poll, std::string_view own_id, std::string_view creator) {
    if (runtime::json::text_field(poll, "status") != std::optional<std::string>("open") ||
        creator == own_id) {
        return false;
    }
    const auto invitees = poll.find("invitees");
    if (invitees == poll.end() || !invitees->is_array()) {
        return false;
    }
    for (const auto& invitee : *invitees) {
        // The type test has to come first, because get_ref throws on an element that is not a
        // string.
        if (invitee.is_string() && invitee.get_ref<const std::string&>() == own_id) {
            return true;
        }
    }
    return false;
}

// The name is looked up in the poll's "people" object under the creator's id. An empty id, as
// passed for a poll without a creator, normally finds no entry and ends in "A friend".
std::string creator_name(const nlohmann::json& poll, const std::string& creator) {
    const auto people = poll.find("people");
    if (people != poll.end() && people->is_object()) {
        const auto person = people->find(creator);
        if (person != people->end() && person->is_object()) {
            if (auto name = runtime::json::text_field(*person, "name")) {
                return std::move(*name);
            }
        }
    }
    return "A friend";
}

bool closed_recently(const nlohmann::json& poll, std::int64_t now) {
    const auto closed_at = runtime::json::integer_field<std::int64_t>(poll, "closedAt");
    // closedAt is in milliseconds and now in seconds, hence the division. With closedAt
    // 1,700,000,000,999 the poll counts as closed at 1,700,000,000: at now 1,700,172,800 the age
    // is 172,800 and it still passes, one second later it does not.
    return closed_at && now - *closed_at / 1000 < kResultWindowSeconds &&
           runtime::json::text_field(poll, "status") == std::optional<std::string>("closed");
}

// The winning option's name ("A game" when it has none); none when no option is the leader.
std::optional<std::string> winner_name(const nlohmann::json& poll, std::uint64_t leader) {
    const auto options = poll.find("options");
    if (options == poll.end() || !options->is_array()) {
        return std::nullopt;
    }
    for (const auto& option : *options) {
        if (option.is_object() && runtime::json::integer_field<std::uint64_t>(option, "appId") == leader) {
            return text_or(option, "name", "A game");
        }
    }
    return std::nullopt;
}

}  // namespace

std::string poll_link(std::string_view polls_page, std::string_view poll_id) {
    std::string link(polls_page);
    link += '/';
    link += runtime::percent_encoding::encode_component(poll_id);
    return link;
}

std::vector<PendingNotice> pending_notices(const nlohmann::json& list, const NoticeDeps& deps) {
    std::vector<PendingNotice> pending;
    if (!list.is_array()) {
        return pending;
    }
    for (const auto& poll : list) {
        const auto poll_id = poll.is_object() ? runtime::json::text_field(poll, "pollId") : std::nullopt;
        if (!poll_id) {
            continue;
        }
        const std::string title = text_or(poll, "title", "Game night");
        const std::string creator = text_or(poll, "creatorSteamId", "");
        const std::string link = poll_link(deps.polls_page, *poll_id);
        // An invitation needs the status "open" and a result needs "closed", so one list element
        // gives at most one notice per pass. The key prefixes keep the two apart, so an invitation
        // already remembered does not hold back the later result of the same poll.
        if (invited(poll, deps.own_id, creator)) {
            pending.push_back(PendingNotice{"invite:" + *poll_id,
                                            creator_name(poll, creator) + " invited you to " + title,
                                            std::string(kInvitationBody), link});
        }
        if (!closed_recently(poll, deps.now)) {
            continue;
        }
        const auto leader = runtime::json::integer_field<std::uint64_t>(poll, "leader");
        if (!leader) {
            continue;
        }
        if (auto winner = winner_name(poll, *leader)) {
            // leader is read as 64 bits, so the range test must come before the cast:
            // 4,294,967,306 would narrow to 10 and could match a different installed game. Such a
            // leader counts as not installed.
            const bool installed = *leader <= std::numeric_limits<std::uint32_t>::max() &&
                                   deps.installed.contains(static_cast<std::uint32_t>(*leader));
            pending.push_back(PendingNotice{"result:" + *poll_id, title + ": " + *winner + " won",
                                            std::string(installed ? kInstalledBody : kNotInstalledBody),
                                            link});
        }
    }
    return pending;
}

// None and an empty list mean different things to the caller: after "[]" every pending notice is
// new and is announced, after none they are only remembered. A single element that is not a string
// makes the whole list none.
std::optional<std::vector<std::string>> parse_notified(const std::optional<std::string>& stored) {
    if (!stored) {
        return std::nullopt;
    }
    const auto parsed = runtime::json::parse(*stored, runtime::json::Duplicates::keep_last);
    if (!parsed || !parsed->is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> keys;
    keys.reserve(parsed->size());
    for (const auto& key : *parsed) {
        if (!key.is_string()) {
            return std::nullopt;
        }
        keys.push_back(key.get<std::string>());
    }
    return keys;
}

std::string next_notified(const std::vector<std::string>& stored, const std::vector<PendingNotice>& pending) {
    // The views borrow from stored and pending, which both outlive this function's work; the
    // strings are copied only when the output is built.
    std::vector<std::string_view> keys;
    keys.reserve(stored.size() + pending.size());
    const auto add = [&keys](std::string_view key) {
        if (keys.empty() || keys.back() != key) {
            keys.push_back(key);
        }
    };
    for (const auto& key : stored) {
        add(key);
    }
    for (const auto& notice : pending) {
        add(notice.key);
    }
    // Trimming takes from the front, where the oldest stored keys are, and pending keys come last
    // so they survive it longest. With 203 keys, first is 3 and the keys at 3 to 202 are kept.
    const std::size_t first = keys.size() > kNotifiedLimit ? keys.size() - kNotifiedLimit : 0;
    nlohmann::json out = nlohmann::json::array();
    for (std::size_t i = first; i < keys.size(); ++i) {
        out.push_back(std::string(keys[i]));
    }
    return runtime::json::dump(out);
}

}  // namespace polls
