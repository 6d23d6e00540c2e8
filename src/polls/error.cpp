/*
 * Turns a PollError into the rejection a command answers with: failure takes the answer's text
 * from error_code, and is_recorded decides whether a log code goes with it. A Status of 503 thus
 * answers "poll_error_503" but is recorded under "poll_error".
 */
#include "polls/error.h"

namespace polls {

std::string error_code(const PollError& error) {
    // With no catch-all overload, a new PollError alternative does not compile until it gets a
    // text here, while is_recorded would quietly answer false for it.
    struct Code {
        std::string operator()(const AccountRequired&) const { return "account_required"; }
        std::string operator()(const AccountRevoked&) const { return "account_revoked"; }
        std::string operator()(const NotFound&) const { return "not_found"; }
        std::string operator()(const Forbidden&) const { return "forbidden"; }
        std::string operator()(const Rejected& e) const { return e.reason; }
        std::string operator()(const Network&) const { return "network_error"; }
        std::string operator()(const Status& e) const { return "poll_error_" + std::to_string(e.status); }
    };
    return std::visit(Code{}, error);
}

bool is_recorded(const PollError& error) {
    return std::holds_alternative<Rejected>(error) || std::holds_alternative<Network>(error) ||
           std::holds_alternative<Status>(error);
}

runtime::Failure failure(const PollError& error) {
    if (is_recorded(error)) {
        return runtime::Failure{error_code(error), std::string(kRecordedCode)};
    }
    return runtime::refusal(error_code(error));
}

}  // namespace polls
