/*
 * Checks reads, writes and deletes of the key store against shell scripts standing in for two
 * command-line tools, and in one test against a real keyring. Most tests are tables of steps:
 * expect_on_both_tools gives each case and tool a fresh home and StandIn, runs the steps through
 * the store and compares the rendered results. The scripts keep items as files and log their
 * arguments, and those logs are compared once the steps are done. Everything depends on the
 * environment that StandIn sets, since PATH decides which tool runs, so it must be complete before
 * the first step.
 */
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "keychain/key_store.h"
#include "platform/secret_store.h"
#include "platform/security_tool.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// A service name used just for these tests keeps their items apart from items of other services,
// which matters in the real keyring test.
constexpr std::string_view kService = "test.lumenhaven.keychain";
constexpr std::string_view kAccount = keychain::kSteamApiKeyAccount;

// Stand-in for secret-tool with its conventions: lookup prints the bytes as stored, a missing item is exit
// 1 with nothing on stderr, store reads the secret from stdin (at most 8192 bytes, like the real one).
constexpr std::string_view kSecretToolScript = R"(#!/bin/sh
d=${FAKE_STORE_DIR:?}
printf '%s\n' "$*" >> "$d/argv.log"
if [ "${FAKE_STORE_MODE:-}" = refuse ]; then
    echo "secret-tool: The name org.freedesktop.secrets was not provided by any .service files" >&2
    exit 1
fi
cmd=$1; shift; svc=; acct=
while [ $# -gt 0 ]; do case $1 in service) svc=$2; shift 2;; account) acct=$2; shift 2;; *) shift;; esac; done
f="$d/items/$svc/$acct"
case $cmd in
    lookup) [ -f "$f" ] || exit 1; cat "$f" ;;
    store) mkdir -p "$d/items/$svc"; head -c 8192 | tee -a "$d/stdin.log" > "$f" ;;
    clear) [ -f "$f" ] || exit 1; rm -f "$f" ;;
    *) echo "secret-tool: unknown command $cmd" >&2; exit 2 ;;
esac
)";

// Stand-in for macOS `security`: find prints the secret and a newline, a missing item is the tool's
// "could not be found" text.
constexpr std::string_view kSecurityScript = R"(#!/bin/sh
d=${FAKE_STORE_DIR:?}
printf '%s\n' "$*" >> "$d/argv.log"
if [ "${FAKE_STORE_MODE:-}" = refuse ]; then
    echo "security: SecKeychainItemCopyContent: User interaction is not allowed." >&2
    exit 36
fi
cmd=$1; shift; svc=; acct=
while [ $# -gt 0 ]; do case $1 in -s) svc=$2; shift 2;; -a) acct=$2; shift 2;; *) shift;; esac; done
nf() { echo "security: SecKeychainSearchCopyNext: The specified item could not be found in the keychain." >&2; exit 44; }
f="$d/items/$svc/$acct"
case $cmd in
    find-generic-password) [ -f "$f" ] || nf; cat "$f"; echo ;;
    delete-generic-password) [ -f "$f" ] || nf; rm -f "$f" ;;
    *) echo "security: unknown command $cmd" >&2; exit 2 ;;
esac
)";

enum class Profile { secret_tool, security };

std::string profile_name(Profile profile) {
    return profile == Profile::secret_tool ? "secret-tool" : "security";
}

enum class Op { get, set, remove };

// For get and remove the value stays empty. For set it must not be empty: the searches for a
// leaked secret look for this text, and an empty one is found everywhere.
struct Step {
    Op op;
    std::string value;     // the secret for Op::set
    std::string expected;  // "none", "secret:TEXT", "ok" or "error:MESSAGE"; "{refusal}" is the tool's text
};

struct Case {
    std::string name;
    // Unset means no item at all, while an empty string makes an item of zero bytes. The first
    // reads as "none", the second as "secret:".
    std::optional<std::string> seed = std::nullopt;  // stored bytes before the steps
    bool refuse = false;            // the tool refuses everything, as a locked or absent store does
    bool tool_absent = false;       // the tool is not on PATH
    bool secret_tool_only = false;  // writes that reach the tool exist only on Linux
    std::vector<Step> steps = {};
};

// Long secrets show as their length and a hash, so a failure stays readable.
std::string shown(const std::string& text) {
    // Up to 64 bytes the text is shown whole; beyond that, two texts look alike only if their
    // first 16 bytes, length and hash agree. std::hash is only bound to repeat itself within one
    // run of the program, so expected values are built with this function and never written out.
    if (text.size() <= 64) {
        return text;
    }
    return text.substr(0, 16) + "... (" + std::to_string(text.size()) + " bytes, hash " +
           std::to_string(std::hash<std::string>{}(text)) + ")";
}

// Keeps three outcomes apart: an error, success without an item, and success with a secret that
// may be empty. The second test looks at the optional inside the result, not at the secret's text.
std::string render(const std::expected<std::optional<runtime::Secret>, keychain::KeychainError>& result) {
    if (!result) {
        return "error:" + result.error().message();
    }
    return *result ? "secret:" + shown((*result)->reveal()) : "none";
}

std::string render(const std::expected<void, keychain::KeychainError>& result) {
    return result ? "ok" : "error:" + result.error().message();
}

// One profile's stand-in tool first on PATH, its state folder, and a key store that reaches it.
class StandIn {
  public:
    // Sets up files first and the environment after them. The home is used only during
    // construction; a case that needs a refusing or absent tool changes the environment again
    // afterwards.
    StandIn(Profile profile, test_support::TempHome& home)
        : profile_(profile), root_(home.root() / "stand-in") {
        const fs::path bin = root_ / "bin";
        const fs::path script = bin / (profile == Profile::secret_tool ? "secret-tool" : "security");
        // The script must bear the real tool's name, because that name is what gets looked up on
        // PATH.
        write_file(script, profile == Profile::secret_tool ? kSecretToolScript : kSecurityScript);
        // Without the execute permission the script could not be started as a program.
        fs::permissions(script, fs::perms::owner_all);
        // Must exist before the first run, as both scripts append to argv.log in it before they do
        // anything else.
        fs::create_directories(state());
        fs::create_directories(root_ / "empty");
        // The scripts stop at once if this variable is unset or empty, so they cannot write to
        // some other place.
        home.set_env("FAKE_STORE_DIR", state().string());
        // Each case starts with a tool that works; the refusing mode is switched on later by the
        // cases that ask for it.
        home.set_env("FAKE_STORE_MODE", std::nullopt);
        home.set_env("PATH", bin.string() + ":" + std::getenv("PATH"));
    }

    [[nodiscard]] fs::path state() const { return root_ / "state"; }
    // Has to match the path the scripts build from service and account, since seeds and the macOS
    // writer put the file here without running a script.
    [[nodiscard]] fs::path item() const { return state() / "items" / kService / kAccount; }
    [[nodiscard]] fs::path empty_dir() const { return root_ / "empty"; }

    [[nodiscard]] keychain::KeyStore store() const {
        if (profile_ == Profile::secret_tool) {
            return keychain::system_key_store(std::string(kService));
        }
        // macOS writes in process; here a stand-in of that write fills the stand-in tool's items.
        auto writer = [item = item()](
                          std::string_view, std::string_view,
                          std::string_view secret) -> std::expected<void, platform::SecretStoreError> {
            // Fills the file that the script's find-generic-password reads. No tool runs, so
            // nothing is added to argv.log, and argv_line expects nothing for such a write. The
            // path is captured by value, so the writer does not depend on this object living on.
            write_file(item, secret);
            return {};
        };
        return keychain::KeyStore(std::string(kService),
                                  std::make_unique<platform::security_tool::SecurityToolStore>(writer));
    }

    // Ends in a newline because the script's echo adds one, and the error is expected to carry the
    // tool's text untrimmed.
    [[nodiscard]] std::string refusal() const {
        return profile_ == Profile::secret_tool
                   ? "secret-tool: The name org.freedesktop.secrets was not provided by any .service files\n"
                   : "security: SecKeychainItemCopyContent: User interaction is not allowed.\n";
    }

    // The argv line the stand-in logs for a step, or nothing when the step must not run the tool.
    [[nodiscard]] std::optional<std::string> argv_line(const Step& step) const {
        const std::string s(kService), a(kAccount);
        if (profile_ == Profile::secret_tool) {
            switch (step.op) {
                case Op::get:
                    return "lookup service " + s + " account " + a;
                case Op::remove:
                    return "clear service " + s + " account " + a;
                case Op::set:
                    // A secret over the limit is refused before the tool starts, so no line may
                    // appear: 8192 bytes give nothing here, 8191 give the store line.
                    if (step.value.size() > keychain::kMaxSecretBytes) {
                        return std::nullopt;
                    }
                    // The label is one argument with a blank inside. It shows without quotes
                    // because the script logs "$*", which joins the arguments with blanks. The
                    // secret has no place in this line, as it travels through stdin.
                    return "store --label=" + s + " " + a + " service " + s + " account " + a;
            }
        }
        // Reached only for the security profile, whose writes happen in process and so leave no
        // line.
        switch (step.op) {
            case Op::get:
                return "find-generic-password -s " + s + " -a " + a + " -w";
            case Op::remove:
                return "delete-generic-password -s " + s + " -a " + a;
            case Op::set:
                return std::nullopt;
        }
        return std::nullopt;
    }

  private:
    Profile profile_;
    fs::path root_;
};

std::string replace_all(std::string text, std::string_view token, std::string_view by) {
    // The search goes on after the inserted text, so a replacement that contains the token is not
    // replaced again. The token must not be empty, since an empty one would match without end.
    for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + by.size())) {
        text.replace(at, token.size(), by);
    }
    return text;
}

// Runs each case's steps against both tools' stand-ins (the writes that reach a tool only against
// secret-tool), checking each step's result, the tools' argument lines, that no secret reaches argv or an
// error text, and that every accepted write went through stdin.
void expect_on_both_tools(const std::vector<Case>& cases) {
    for (const Profile profile : {Profile::secret_tool, Profile::security}) {
        for (const auto& c : cases) {
            // On macOS these writes go to the in-process writer, which neither refuses nor needs
            // the tool, so the expected errors could not arise there.
            if (c.secret_tool_only && profile != Profile::secret_tool) {
                continue;
            }
            SCOPED_TRACE(profile_name(profile) + ": " + c.name);
            test_support::TempHome home;
            StandIn stand_in(profile, home);
            if (c.seed) {
                // Written straight to the item's file, so seeding adds no line to the argument
                // log.
                write_file(stand_in.item(), *c.seed);
            }
            if (c.refuse) {
                home.set_env("FAKE_STORE_MODE", "refuse");
            }
            if (c.tool_absent) {
                // Replaces PATH as a whole instead of adding to it; otherwise a tool installed on
                // the machine could still be found.
                home.set_env("PATH", stand_in.empty_dir().string());
            }
            const keychain::KeyStore store = stand_in.store();
            std::string expected_log;
            for (const auto& step : c.steps) {
                // Lets one table serve both tools, although each refuses with a text of its own.
                const std::string expected = replace_all(step.expected, "{refusal}", stand_in.refusal());
                std::string got;
                switch (step.op) {
                    case Op::get:
                        got = render(store.get(kAccount));
                        break;
                    case Op::set:
                        got = render(store.set(kAccount, runtime::Secret(step.value)));
                        break;
                    case Op::remove:
                        got = render(store.remove(kAccount));
                        break;
                }
                EXPECT_EQ(got, expected);
                if (step.op == Op::set && got.starts_with("error:")) {
                    EXPECT_EQ(got.find(step.value), std::string::npos) << "the secret leaked into the error";
                }
                // A refusing tool logs its arguments before it fails, so its steps still count. An
                // absent tool never starts and can log nothing.
                if (auto line = stand_in.argv_line(step); line && !c.tool_absent) {
                    expected_log += *line + "\n";
                }
            }
            const std::string argv_log = read_file(stand_in.state() / "argv.log");
            // Compares the whole log, so an extra call, a missing one or a changed order fails as
            // well as a wrong argument.
            EXPECT_EQ(argv_log, expected_log);
            for (const auto& step : c.steps) {
                if (step.op == Op::set) {
                    EXPECT_EQ(argv_log.find(step.value), std::string::npos) << "a secret reached argv";
                }
            }
            // Only secret-tool receives secrets on stdin. In refusing mode the script exits before
            // it reads stdin, and an absent tool reads nothing, so there is no log to compare in
            // those cases.
            if (profile == Profile::secret_tool && !c.refuse && !c.tool_absent) {
                // Every accepted write went through stdin.
                const std::string stdin_log = read_file(stand_in.state() / "stdin.log");
                // The script appends each secret to the log with nothing between them, so the
                // accepted values are simply joined in step order. They are joined untrimmed:
                // trailing white space reaches the tool and is dropped when the item is read.
                std::string written;
                for (const auto& step : c.steps) {
                    if (step.op == Op::set && step.value.size() <= keychain::kMaxSecretBytes) {
                        written += step.value;
                    }
                }
                // Compares inside EXPECT_TRUE so that a failure prints two sizes and not thousands
                // of bytes of secrets.
                EXPECT_TRUE(stdin_log == written)
                    << "stdin carried " << stdin_log.size() << " bytes, expected " << written.size();
            }
        }
    }
}

TEST(KeychainStandIn, ReadsTrimTrailingWhiteSpaceAndRepairTheText) {
    // The first seed's tail mixes ASCII white space with U+3000, U+00A0 and U+2028, and all of it
    // goes. U+200B stays, as Unicode does not class it as white space. In the last case FF, FE and
    // the cut-off C3 become one U+FFFD each, three in all. With security the output also ends in a
    // newline added by the tool, so the empty item arrives as that newline alone.
    expect_on_both_tools({
        {.name = "missing item reads as none", .steps = {{Op::get, "", "none"}}},
        {.name = "trailing Unicode white space trimmed, leading kept",
         .seed = " \tkey-A1 \t\r\n\xE3\x80\x80\xC2\xA0\xE2\x80\xA8",
         .steps = {{Op::get, "", "secret: \tkey-A1"}}},
        {.name = "zero-width space is not white space",
         .seed = "key\xE2\x80\x8B",
         .steps = {{Op::get, "", "secret:key\xE2\x80\x8B"}}},
        {.name = "empty secret is not none", .seed = "", .steps = {{Op::get, "", "secret:"}}},
        {.name = "only white space reads as empty", .seed = " \n ", .steps = {{Op::get, "", "secret:"}}},
        {.name = "invalid UTF-8 becomes U+FFFD",
         .seed = "ab\xFF\xFE"
                 "cd\xC3",
         .steps = {{Op::get, "",
                    "secret:ab\xEF\xBF\xBD\xEF\xBF\xBD"
                    "cd\xEF\xBF\xBD"}}},
    });
}

TEST(KeychainStandIn, DeleteRemovesTheItemAndAMissingOneIsNoError) {
    // The tools report a missing item differently: secret-tool exits with 1 and says nothing,
    // security exits with 44 and a text. Both have to come out as "ok" for a delete and "none" for
    // a read.
    expect_on_both_tools({
        {.name = "deleting a missing item succeeds",
         .steps = {{Op::remove, "", "ok"}, {Op::get, "", "none"}}},
        {.name = "delete removes the item",
         .seed = "old",
         .steps = {{Op::get, "", "secret:old"}, {Op::remove, "", "ok"}, {Op::get, "", "none"}}},
    });
}

TEST(KeychainStandIn, WritesReplaceTheItemWithinTheSizeLimit) {
    // One byte over the limit of 8191, the smallest size that must be refused.
    const std::string too_long(8192, 'k');
    const std::string longest = [] {
        std::string s(keychain::kMaxSecretBytes, ' ');
        for (std::size_t i = 0; i < s.size(); ++i) {
            // A running alphabet rather than one repeated letter makes a lost or shifted piece
            // change the hash. The last byte, at index 8190, is an "a", so the trimming on reads
            // takes nothing off.
            s[i] = static_cast<char>('a' + i % 26);
        }
        return s;
    }();
    // The size error is the same for both tools, so the limit also holds for the write that never
    // runs one. The read straight after it finds nothing, which shows that no shortened secret was
    // stored.
    expect_on_both_tools({
        {.name = "a write replaces and trailing white space goes",
         .steps = {{Op::set, "first-Secret-1", "ok"},
                   {Op::set, "  second-Secret-2 \n", "ok"},
                   {Op::get, "", "secret:  second-Secret-2"}}},
        {.name = "8192 bytes refused before the tool runs, 8191 stored whole",
         .steps = {{Op::set, too_long, "error:security CLI error: secret too long: 8192 bytes, at most 8191"},
                   {Op::get, "", "none"},
                   {Op::set, longest, "ok"},
                   {Op::get, "", "secret:" + shown(longest)}}},
    });
}

TEST(KeychainStandIn, ARefusingOrMissingToolIsAnErrorWithItsText) {
    // The braces are filled in for each tool by expect_on_both_tools.
    const std::string refused = "error:security CLI error: {refusal}";
    const std::string absent = "error:io: No such file or directory";
    // With secret-tool a refusal and a missing item both exit with 1, and only the text on stderr
    // tells them apart. Taking every exit of 1 as "missing" would turn these errors into "none"
    // and "ok".
    expect_on_both_tools({
        {.name = "refusal carries the tool's text untrimmed",
         .seed = "kept",
         .refuse = true,
         .steps = {{Op::get, "", refused}, {Op::remove, "", refused}}},
        {.name = "refused write",
         .refuse = true,
         .secret_tool_only = true,
         .steps = {{Op::set, "refused-Secret-3", refused}}},
        {.name = "tool absent is an io error",
         .tool_absent = true,
         .steps = {{Op::get, "", absent}, {Op::remove, "", absent}}},
        {.name = "tool absent on write",
         .tool_absent = true,
         .secret_tool_only = true,
         .steps = {{Op::set, "absent-Secret-4", absent}}},
    });
}

TEST(KeychainStandIn, NotFoundTextsOfTheMacOSTool) {
    struct TextCase {
        std::string text;
        bool not_found;
    };
    // Either phrase is enough by itself, anywhere in the text, and its case must match exactly.
    // The refusal text shares the start "SecKeychain" with a match but contains neither phrase.
    const std::vector<TextCase> cases = {
        {"security: SecKeychainSearchCopyNext: The specified item could not be found in the keychain.\n",
         true},
        {"The specified item could not be found in the keychain.", true},
        {"SecKeychainSearchCopyNext", true},
        {"Could Not Be Found", false},
        {"seckeychainsearchcopynext", false},
        {"security: SecKeychainItemCopyContent: User interaction is not allowed.", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keychain::is_not_found_message(c.text), c.not_found) << c.text;
    }
}

TEST(KeychainStandIn, SecretPrintsAsPlaceholder) {
    const runtime::Secret secret("hunter2-Secret");
    std::ostringstream out;
    out << secret;
    EXPECT_EQ(out.str(), "<secret>");
    // GoogleTest prints values this way when a check fails, so the placeholder also keeps secrets
    // out of test output.
    EXPECT_EQ(testing::PrintToString(secret), "<secret>");
    EXPECT_EQ(secret.reveal(), "hunter2-Secret");
}

// Runs only under with-keyring.sh (registered with CTest as keychain.real_keyring), which starts a private
// session bus with an unlocked gnome-keyring and sets LUMENHAVEN_TEST_SECRET_SERVICE.
TEST(KeychainRealKeyring, SetGetReplaceDeleteGetNone) {
    if (std::getenv("LUMENHAVEN_TEST_SECRET_SERVICE") == nullptr) {
        GTEST_SKIP() << "needs the private keyring session of tests/keychain/with-keyring.sh";
    }
    test_support::TempHome home;
    const keychain::KeyStore store = keychain::system_key_store(std::string(kService));
    // A second account under the same service shows that replacing and deleting one item leaves
    // the other alone.
    const auto other = keychain::kDeviceTokenAccount;
    std::string longest(keychain::kMaxSecretBytes, ' ');
    for (std::size_t i = 0; i < longest.size(); ++i) {
        // Runs through the 90 characters from "!" to "z", including quotes, the backslash and "$",
        // which must come back unchanged. There is no white space among them, so trimming on reads
        // cannot shorten the secret.
        longest[i] = static_cast<char>('!' + i % 90);
    }

    // Needs a keyring without an item for this service and account. The test removes both of its
    // items at the end, so it can be run again in the same session.
    EXPECT_EQ(render(store.get(kAccount)), "none");
    EXPECT_EQ(render(store.set(kAccount, runtime::Secret("first key"))), "ok");
    EXPECT_EQ(render(store.get(kAccount)), "secret:first key");
    EXPECT_EQ(render(store.set(kAccount, runtime::Secret("  second key \n"))), "ok");
    EXPECT_EQ(render(store.get(kAccount)), "secret:  second key");
    EXPECT_EQ(render(store.set(other, runtime::Secret(longest))), "ok");
    EXPECT_EQ(render(store.get(other)), "secret:" + shown(longest));
    EXPECT_EQ(render(store.remove(kAccount)), "ok");
    EXPECT_EQ(render(store.get(kAccount)), "none");
    // The item is already gone here; the real tool's report of a missing item must count as
    // success too.
    EXPECT_EQ(render(store.remove(kAccount)), "ok");
    EXPECT_EQ(render(store.get(other)), "secret:" + shown(longest)) << "deleting one account touched another";
    EXPECT_EQ(render(store.remove(other)), "ok");
}

}  // namespace
