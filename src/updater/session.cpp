/*
 * Keeps the updater's steps in order as a small state machine: each begin_* either refuses and
 * changes nothing or enters a running state, and the matching finish_* leaves it. Every begin_*
 * answers busy meanwhile, so a step that started must be finished even when it failed, or the
 * session stays busy. A finish_* that arrives in any other state is ignored.
 */
#include "updater/session.h"

namespace updater {

namespace {

bool running(Session::State state) {
    return state == Session::State::checking || state == Session::State::downloading ||
           state == Session::State::installing;
}

std::unexpected<UpdaterError> refuse(UpdaterError::Kind kind, std::string detail = {}) {
    return std::unexpected(UpdaterError{kind, std::move(detail)});
}

}  // namespace

std::expected<void, UpdaterError> Session::begin_check() {
    if (running(state_)) {
        return refuse(UpdaterError::Kind::busy);
    }
    // Lets a failed check return to, say, downloaded, with the update and its artifact still in
    // place.
    before_check_ = state_;
    state_ = State::checking;
    return {};
}

void Session::finish_check(const std::expected<std::optional<Update>, UpdaterError>& result) {
    if (state_ != State::checking) {
        return;
    }
    if (!result) {
        state_ = before_check_;
        return;
    }
    artifact_.reset();
    update_ = *result;
    state_ = update_ ? State::offered : State::idle;
}

std::expected<Update, UpdaterError> Session::begin_download(std::optional<std::string_view> version) {
    if (running(state_)) {
        return refuse(UpdaterError::Kind::busy);
    }
    // Tested before update_, which is still set after an install and would let the same download
    // start again.
    if (state_ == State::installed) {
        return refuse(UpdaterError::Kind::no_update, "the update is installed; restart to use it");
    }
    if (!update_) {
        return refuse(UpdaterError::Kind::no_update);
    }
    if (version && *version != update_->version) {
        return refuse(UpdaterError::Kind::no_update,
                      "version " + std::string(*version) + " is not the one offered");
    }
    artifact_.reset();
    state_ = State::downloading;
    return *update_;
}

void Session::finish_download(std::expected<std::string, UpdaterError> verified) {
    if (state_ != State::downloading) {
        return;
    }
    // Back to offered even if an earlier download existed, since begin_download has already
    // dropped it.
    if (!verified) {
        state_ = State::offered;
        return;
    }
    artifact_ = std::make_shared<const std::string>(std::move(*verified));
    state_ = State::downloaded;
}

std::expected<std::shared_ptr<const std::string>, UpdaterError> Session::begin_install() {
    if (running(state_)) {
        return refuse(UpdaterError::Kind::busy);
    }
    if (state_ != State::downloaded || !artifact_) {
        return refuse(UpdaterError::Kind::not_downloaded);
    }
    state_ = State::installing;
    // Ownership is shared with the caller; the session keeps its reference so that a failed
    // install can be retried.
    return artifact_;
}

void Session::finish_install(const std::expected<void, UpdaterError>& result) {
    if (state_ != State::installing) {
        return;
    }
    if (!result) {
        state_ = State::downloaded;
        return;
    }
    artifact_.reset();
    state_ = State::installed;
}

}  // namespace updater
