// The identity against the real Secret Service of tests/keychain/with-keyring.sh.
#include <cstdlib>

#include <gtest/gtest.h>

#include "keychain/key_store.h"
#include "remote/identity.h"
#include "support/temp_home.h"

namespace {

// Runs only inside the keyring session, which announces itself through the environment variable.
TEST(RemoteRealKeyring, TheIdentityOfTheFirstStartComesBackAtTheSecond) {
    if (std::getenv("LUMENHAVEN_TEST_SECRET_SERVICE") == nullptr) {
        GTEST_SKIP() << "needs the private keyring session of tests/keychain/with-keyring.sh";
    }
    test_support::TempHome home;
    const auto store = keychain::system_key_store("com.example.lumenhaven-remote-test");
    const auto first = remote::load_or_create_tls_identity(store);
    ASSERT_TRUE(first) << first.error();
    // Opens a second store under the same service name, so the identity has to come back from the
    // Secret Service and not from the first store object.
    const auto second =
        remote::load_or_create_tls_identity(keychain::system_key_store("com.example.lumenhaven-remote-test"));
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(second->host_id, first->host_id);
    EXPECT_EQ(second->fingerprint, first->fingerprint);
    // Equal certificate bytes show that the stored certificate was loaded, not a new one issued.
    EXPECT_EQ(second->cert_der, first->cert_der);
    ASSERT_TRUE(store.remove(keychain::kRemoteTlsAccount));
}

}  // namespace
