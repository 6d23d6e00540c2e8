// The product web service client against the loopback fake: headers, bodies, status mapping and strict
// reply reading; and the Steam Web API key cache over an in-memory key store.
#include "morvaine_api/client.h"

#include <gtest/gtest.h>

#include "morvaine_api/api_key.h"
#include "runtime/async/async.h"
#include "runtime/http/http_client.h"
#include "runtime/http/version.h"
#include "support/curl_global.h"
#include "support/fake_product.h"
#include "support/fake_secret_store.h"
#include "support/run_awaitable.h"

namespace {

using morvaine_api::ApiError;
using test_support::FakeProduct;
using test_support::FakeResponse;
using test_support::run_awaitable;

// Each test gets its own set of these. Declaration order matters: endpoints_ is read from fake_,
// and client_ is built from http_ and endpoints_, so each field has to come after what it uses.
// Destruction runs in reverse, so client_ goes first and fake_ last.
class ProductClient : public ::testing::Test {
  protected:
    FakeProduct fake_;
    runtime::Endpoints endpoints_ = fake_.endpoints();
    runtime::HttpClient http_;
    morvaine_api::Client client_{http_, endpoints_};
};

std::string code_of(const ApiError& error) {
    return std::string(morvaine_api::error_code(error));
}

TEST_F(ProductClient, StatusesAndUndecodableRepliesMapToTheirCodes) {
    struct Case {
        unsigned status;
        std::string body;
        std::string code;
    };
    // Only 401 and 404 have codes of their own; other failing statuses share one. Each 200 row
    // spoils one thing in the reply: text that is no JSON, a misspelt key, a fraction where a
    // whole number belongs, a negative app_id, and 4294967296, which is 2^32 and so one past the
    // largest unsigned 32-bit value.
    const std::vector<Case> cases = {
        {401, "", "unauthorized"},
        {404, "", "not_found"},
        {400, "", "morvaine_error"},
        {403, "", "morvaine_error"},
        {500, R"({"machines":[]})", "morvaine_error"},  // a non-2xx body is never read
        {200, "not json", "network_error"},
        {200, R"({"machine":[]})", "network_error"},
        {200,
         R"({"machines":[{"client_id":"a","machine_name":"m","platform":"linux","updated_at":1.5,"games":[]}]})",
         "network_error"},
        {200,
         R"({"machines":[{"client_id":"a","machine_name":"m","platform":"linux","updated_at":1,)"
         R"("games":[{"app_id":-1,"last_played":0}]}]})",
         "network_error"},
        {200,
         R"({"machines":[{"client_id":"a","machine_name":"m","platform":"linux","updated_at":1,)"
         R"("games":[{"app_id":4294967296,"last_played":0}]}]})",
         "network_error"},
    };
    for (const auto& c : cases) {
        // Each row sets the reply of the same route anew, so one server and one client serve the
        // whole table.
        fake_.reply("GET", "/lumenhaven/machines", c.status, c.body);
        const auto result = run_awaitable(client_.list_machines(runtime::Secret("K")));
        // A successful result holds no error to read, so this has to stop the test before code_of
        // looks at it.
        ASSERT_FALSE(result) << c.status << " " << c.body;
        EXPECT_EQ(code_of(result.error()), c.code) << c.status << " " << c.body;
    }
    // A refused connection is the network case too.
    const std::string closed = "http://127.0.0.1:" + std::to_string(test_support::closed_port());
    // Only the product URL gets a value, the port found closed above; every other name is answered
    // with nullopt.
    const auto nowhere = runtime::Endpoints::from([&](const std::string& name) {
        return name == "LUMENHAVEN_PRODUCT_API_URL" ? std::optional(closed) : std::nullopt;
    });
    // This client shares http_ with the one that just worked, so the address is the only thing
    // that differs.
    const morvaine_api::Client refused(http_, nowhere);
    const auto result = run_awaitable(refused.fetch_account(runtime::Secret("T")));
    ASSERT_FALSE(result);
    EXPECT_EQ(code_of(result.error()), "network_error");
}

TEST_F(ProductClient, SendsEachCallWithItsCredentialClientIdAndBody) {
    fake_.require_api_key("K-1");
    // The two games cover both signs of last_played: 5, and -1, which has to reach the wire as a
    // plain negative number.
    const morvaine_api::MachineReport report{"Desk", "linux", "0.6.0", {{10, 5}, {620, -1}}};
    ASSERT_TRUE(run_awaitable(client_.put_machine(runtime::Secret("K-1"), "cid-1", report)));
    ASSERT_TRUE(run_awaitable(client_.list_machines(runtime::Secret("K-1"))));
    // The order of the calls counts: this removes the machine that put_machine stored, which is
    // why the fake's list is expected to be empty further down.
    ASSERT_TRUE(run_awaitable(client_.delete_machine(runtime::Secret("K-1"), "cid-1")));
    // Only the name is passed in; the client adds the platform to the body itself, as the posted
    // text below shows.
    const auto code = run_awaitable(client_.request_device_code("Desk"));
    ASSERT_TRUE(code);

    const auto put = fake_.requests("PUT", "/lumenhaven/machine");
    ASSERT_EQ(put.size(), 1u);
    EXPECT_EQ(put[0].header("authorization"), "Bearer K-1");
    EXPECT_EQ(put[0].header("x-client-id"), "cid-1");
    EXPECT_EQ(put[0].header("content-type"), "application/json");
    // The user agent carries the running build's version, whereas app_version in the body is
    // whatever the report holds, here 0.6.0.
    EXPECT_EQ(put[0].header("user-agent"), "lumenhaven/" + std::string(runtime::kVersion));
    // The body is compared as text, so a change in field order or spacing fails here even when the
    // JSON means the same.
    EXPECT_EQ(
        put[0].body,
        R"({"machine_name":"Desk","platform":"linux","app_version":"0.6.0","games":[{"app_id":10,"last_played":5},{"app_id":620,"last_played":-1}]})");

    const auto list = fake_.requests("GET", "/lumenhaven/machines");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].header("authorization"), "Bearer K-1");
    // A call without a body announces no content type, and listing concerns the whole account, so
    // it names no client.
    EXPECT_FALSE(list[0].header("x-client-id"));
    EXPECT_FALSE(list[0].header("content-type"));
    EXPECT_TRUE(list[0].body.empty());

    // For a delete the client id travels in the path, so the header that put_machine uses for it
    // stays away.
    const auto del = fake_.requests("DELETE", "/lumenhaven/machines/cid-1");
    ASSERT_EQ(del.size(), 1u);
    EXPECT_FALSE(del[0].header("x-client-id"));
    EXPECT_TRUE(fake_.machines().empty());

    const auto posted = fake_.requests("POST", "/lumenhaven/device/code");
    ASSERT_EQ(posted.size(), 1u);
    // A device code is asked for before there is any credential to send, so this request goes out
    // without one.
    EXPECT_FALSE(posted[0].header("authorization"));
    EXPECT_EQ(posted[0].body, R"({"name":"Desk","platform":"linux"})");
    // No reply was set for this route, so these values are the fake's own defaults.
    EXPECT_EQ(code->device_code, "dc-1");
    EXPECT_EQ(code->interval, 5u);
}

TEST_F(ProductClient, StatusOnlyCallsIgnoreTheBodyOfA2xxReply) {
    // Both bodies would fail to decode, yet the calls succeed: a status from the 2xx range settles
    // them, 202 as well as 200. list_machines, which needs its body, answers network_error to such
    // text.
    fake_.reply("PUT", "/lumenhaven/machine", 200, "<html>not json</html>");
    fake_.reply("DELETE", "/lumenhaven/machines/x", 202, "{");
    EXPECT_TRUE(run_awaitable(client_.put_machine(runtime::Secret("K"), "x", {})));
    EXPECT_TRUE(run_awaitable(client_.delete_machine(runtime::Secret("K"), "x")));
}

TEST_F(ProductClient, DecodesRepliesStrictly) {
    // These five fields are well formed but not enough: an incomplete reply is refused as a whole,
    // and no half-filled device code comes back.
    fake_.reply("POST", "/lumenhaven/device/code", 200,
                R"({"deviceCode":"d","userCode":"u","verifyUrl":"v","verifyUrlComplete":"vc","interval":5})");
    const auto missing = run_awaitable(client_.request_device_code("n"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(code_of(missing.error()), "network_error");

    // Strictness has limits: an unknown field is passed over, and a null token reads as no token
    // rather than as a decoding error.
    fake_.reply("POST", "/lumenhaven/device/token", 200, R"({"status":"approved","token":null,"extra":1})");
    const auto token = run_awaitable(client_.poll_device_token("d"));
    ASSERT_TRUE(token);
    EXPECT_EQ(token->status, "approved");
    EXPECT_FALSE(token->token);

    // One element of the wrong type, the number 2 among strings, is enough to refuse the whole
    // account.
    fake_.reply("GET", "/lumenhaven/account", 200, R"({"steamId":"1","features":["a",2]})");
    EXPECT_FALSE(run_awaitable(client_.fetch_account(runtime::Secret("T"))));
}

TEST(CredentialTransport, BearerCredentialsGoOnlyOverHttpsOrToLoopback) {
    EXPECT_TRUE(morvaine_api::may_carry_credential("https://api.lumenhaven.app/lumenhaven/account"));
    EXPECT_TRUE(morvaine_api::may_carry_credential("http://127.0.0.1:5000/lumenhaven/account"));
    EXPECT_FALSE(morvaine_api::may_carry_credential("http://api.lumenhaven.app/lumenhaven/account"));
    // The text before the @ is user information, so the host here is evil.example. A check that
    // only compared the start of the URL with the loopback address would let the credential out.
    EXPECT_FALSE(morvaine_api::may_carry_credential("http://127.0.0.1@evil.example/lumenhaven/account"));
}

// The cache's two ways in: the start-up thread's blocking read and the tasks' awaited one.
struct KeyReader {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    morvaine_api::ApiKeyResult (*read)(morvaine_api::ApiKeyCache&);
};
const KeyReader kKeyReaders[] = {
    {"blocking", [](morvaine_api::ApiKeyCache& cache) { return morvaine_api::api_key(cache); }},
    {"awaited",
     [](morvaine_api::ApiKeyCache& cache) { return run_awaitable(morvaine_api::async_api_key(cache)); }},
};

TEST(ApiKeyCache, LoadsOnceCachesAbsenceAndSurvivesKeyStoreFailures) {
    for (const auto& reader : kKeyReaders) {
        SCOPED_TRACE(reader.name);
        const auto api_key = reader.read;
        test_support::MemoryKeys keys;
        // Everything is built anew for each reader, so the read counts start from zero. The cache
        // is declared after the key store and the runtime it is given, and so is destroyed before
        // them.
        runtime::Runtime runtime(runtime::RuntimeOptions{.io_threads = 2, .blocking_threads = 1});
        morvaine_api::ApiKeyCache cache(keys.store, runtime);
        const std::string account(keychain::kSteamApiKeyAccount);

        // A failing store answers its error and leaves the cache unloaded: the next call asks again.
        keys.fail_reads(true);
        EXPECT_FALSE(api_key(cache));
        keys.fail_reads(false);
        const auto none = api_key(cache);
        // The result has two layers: the outer one says whether the store could be read, the inner
        // one whether it held a key. Here the read worked and found nothing.
        ASSERT_TRUE(none);
        EXPECT_FALSE(*none);
        // The failed read counts too: one that failed and one that found no key make 2. The number
        // has to stay there for the rest of the test.
        EXPECT_EQ(keys.reads(account), 2);

        // Absence is cached: a key added to the store behind the cache's back is not seen.
        keys.put(account, "K1");
        EXPECT_FALSE(*api_key(cache));
        EXPECT_EQ(keys.reads(account), 2);

        // Only set_cached_api_key changes a loaded cache, and a store failure never does.
        morvaine_api::set_cached_api_key(cache, runtime::Secret("K2"));
        // With the store failing again, a call that went back to it would return an error instead
        // of K2.
        keys.fail_reads(true);
        const auto key = api_key(cache);
        ASSERT_TRUE(key && *key);
        EXPECT_EQ((*key)->reveal(), "K2");
        // Setting nullopt records that there is no key; it does not unload the cache. If it did,
        // the next call would ask the failing store and the count would rise to 3.
        morvaine_api::set_cached_api_key(cache, std::nullopt);
        EXPECT_FALSE(*api_key(cache));
        EXPECT_EQ(keys.reads(account), 2);
    }
}

TEST(ApiKeyCache, AStoredKeyIsCachedOnFirstRead) {
    for (const auto& reader : kKeyReaders) {
        SCOPED_TRACE(reader.name);
        test_support::MemoryKeys keys;
        keys.put(std::string(keychain::kSteamApiKeyAccount), "ABC");
        runtime::Runtime runtime(runtime::RuntimeOptions{.io_threads = 2, .blocking_threads = 1});
        morvaine_api::ApiKeyCache cache(keys.store, runtime);
        for (int i = 0; i < 3; ++i) {
            const auto key = reader.read(cache);
            ASSERT_TRUE(key && *key);
            EXPECT_EQ((*key)->reveal(), "ABC");
        }
        // Three calls, one read: the first fills the cache and the other two are answered from it.
        EXPECT_EQ(keys.reads(std::string(keychain::kSteamApiKeyAccount)), 1);
    }
}

}  // namespace
