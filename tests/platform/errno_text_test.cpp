/*
 * Checks that errno_text joins the caller's description, a colon with a space, and the system's
 * message for the error number passed in.
 */
#include "platform/errno_text.h"

#include <cerrno>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

TEST(ErrnoText, NamesWhatFailedThenTheSystemsText) {
    struct Case {
        std::string_view what;
        int error;
        std::string text;
    };
    // The expected endings are glibc's English messages, so another C library or a translated
    // locale would word them differently.
    const Case cases[] = {
        {"poll", EINTR, "poll: Interrupted system call"},
        {"udev_new", ENOMEM, "udev_new: Cannot allocate memory"},
        {"could not write /home/a/.config/autostart/x.desktop", ENOSPC,
         "could not write /home/a/.config/autostart/x.desktop: No space left on device"},
        {"could not remove x", ENOENT, "could not remove x: No such file or directory"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::errno_text(c.what, c.error), c.text);
    }
}

}  // namespace
