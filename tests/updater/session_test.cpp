// The order of the updater's steps: every step fed in every state.
#include "updater/session.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace {

using State = updater::Session::State;
using Kind = updater::UpdaterError::Kind;

// The version is what the download tests compare with, both in the update that begin_download
// returns and in the version passed to it, so changing it here means changing them too.
updater::Update an_update() {
    updater::Update update;
    update.current_version = "0.6.0";
    update.version = "0.7.0";
    update.artifact.url = "https://updates.example/lh";
    return update;
}

// Drives a fresh session into `state` through the legal steps.
updater::Session session_in(State state) {
    updater::Session s;
    const auto step = [&](State target) { return s.state() == target; };
    // A fresh session is already idle, so that state needs no step.
    if (state == State::idle || step(state)) {
        return s;
    }
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and so cannot be
    // used in a function that returns a Session.
    EXPECT_TRUE(s.begin_check());
    if (state == State::checking) {
        return s;
    }
    // A filled optional means an update was found and leads to offered; an empty one would lead to
    // idle.
    s.finish_check(std::optional<updater::Update>(an_update()));
    if (state == State::offered) {
        return s;
    }
    EXPECT_TRUE(s.begin_download());
    if (state == State::downloading) {
        return s;
    }
    // The session keeps these bytes, and begin_install hands them out later.
    s.finish_download(std::string("verified bytes"));
    if (state == State::downloaded) {
        return s;
    }
    EXPECT_TRUE(s.begin_install());
    if (state == State::installing) {
        return s;
    }
    // The empty braces stand for success without a value.
    s.finish_install({});
    EXPECT_EQ(s.state(), State::installed);
    return s;
}

// With no default label, a compiler can warn when a new State has no case here. The "?" is reached
// only by a value outside the enumerators.
const char* name(State state) {
    switch (state) {
        case State::idle:
            return "idle";
        case State::checking:
            return "checking";
        case State::offered:
            return "offered";
        case State::downloading:
            return "downloading";
        case State::downloaded:
            return "downloaded";
        case State::installing:
            return "installing";
        case State::installed:
            return "installed";
    }
    return "?";
}

TEST(Session, EachStepStartsOnlyInTheStatesThatAllowIt) {
    struct Row {
        State from;
        std::optional<Kind> check, download, install;  // nothing: the step may start
    };
    // An empty entry means the step may start. The three working states refuse everything as busy,
    // while downloaded allows all three steps, including a second download. After an install the
    // session answers as it does when idle.
    const Row rows[] = {
        {State::idle, {}, Kind::no_update, Kind::not_downloaded},
        {State::checking, Kind::busy, Kind::busy, Kind::busy},
        {State::offered, {}, {}, Kind::not_downloaded},
        {State::downloading, Kind::busy, Kind::busy, Kind::busy},
        {State::downloaded, {}, {}, {}},
        {State::installing, Kind::busy, Kind::busy, Kind::busy},
        {State::installed, {}, Kind::no_update, Kind::not_downloaded},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(name(row.from));
        {
            // Each step gets its own session, because a step that starts changes the state: after
            // a successful begin_check the next two would only report busy.
            auto s = session_in(row.from);
            const auto started = s.begin_check();
            // Turns the outcome into the table's form: nothing on success, otherwise the error
            // kind.
            EXPECT_EQ(started ? std::nullopt : std::optional(started.error().kind), row.check);
        }
        {
            auto s = session_in(row.from);
            const auto started = s.begin_download();
            EXPECT_EQ(started ? std::nullopt : std::optional(started.error().kind), row.download);
            if (started) {
                EXPECT_EQ(started->version, "0.7.0");
            }
        }
        {
            auto s = session_in(row.from);
            const auto started = s.begin_install();
            EXPECT_EQ(started ? std::nullopt : std::optional(started.error().kind), row.install);
            if (started) {
                // The first star opens the result, the second reaches the stored bytes.
                EXPECT_EQ(**started, "verified bytes");
            }
        }
        // Refused steps change nothing.
        if (row.download && row.install) {
            // Runs only for rows that refuse both steps, so offered and downloaded are left out:
            // there a step would rightly move the state.
            auto s = session_in(row.from);
            (void)s.begin_install();
            (void)s.begin_download();
            EXPECT_EQ(s.state(), row.from);
        }
    }
}

TEST(Session, FailuresFallBackWithoutLosingWhatWasAlreadyGood) {
    // A failed download keeps the offer; a failed install keeps the verified download for a retry.
    auto s = session_in(State::downloading);
    s.finish_download(std::unexpected(updater::UpdaterError{Kind::signature_mismatch}));
    EXPECT_EQ(s.state(), State::offered);
    // The offer survives the failed download, but no bytes were stored, so an install is still
    // refused.
    EXPECT_FALSE(s.begin_install());

    s = session_in(State::installing);
    s.finish_install(std::unexpected(updater::UpdaterError{Kind::install_io, "no space"}));
    EXPECT_EQ(s.state(), State::downloaded);
    // The retry needs no new download: the same bytes are handed out again.
    const auto again = s.begin_install();
    ASSERT_TRUE(again);
    EXPECT_EQ(**again, "verified bytes");

    // A failed check goes back to where it started; a check that finds nothing forgets an older download.
    s = session_in(State::downloaded);
    ASSERT_TRUE(s.begin_check());
    s.finish_check(std::unexpected(updater::UpdaterError{Kind::manifest_request, "connect"}));
    EXPECT_EQ(s.state(), State::downloaded);
    // This second check starts from downloaded again, because the failed one restored that state.
    ASSERT_TRUE(s.begin_check());
    // An empty optional is a successful check without an update, unlike the error above, so the
    // stored download is dropped.
    s.finish_check(std::optional<updater::Update>());
    EXPECT_EQ(s.state(), State::idle);
    EXPECT_EQ(s.begin_install().error().kind, Kind::not_downloaded);

    // The page names the version it showed; another one is refused without changing anything.
    s = session_in(State::offered);
    const auto other = s.begin_download("0.8.0");
    ASSERT_FALSE(other);
    // The same kind as when there is no offer at all, so a caller cannot tell the two apart by
    // kind.
    EXPECT_EQ(other.error().kind, Kind::no_update);
    EXPECT_EQ(s.state(), State::offered);
    // Works on the same session, which shows that the refusal left the offer usable.
    EXPECT_TRUE(s.begin_download("0.7.0"));

    // Finishes that arrive in the wrong state are ignored.
    s = session_in(State::offered);
    // If these bytes were accepted here, begin_install would hand out something that no download
    // step had delivered.
    s.finish_download(std::string("stray"));
    s.finish_install({});
    EXPECT_EQ(s.state(), State::offered);
}

}  // namespace
