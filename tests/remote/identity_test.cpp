#include "remote/identity.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/bn.h>
#include <openssl/objects.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "keychain/key_store.h"
#include "remote/digest.h"
#include "remote/server/tls.h"
#include "support/fake_secret_store.h"
#include "support/temp_home.h"

namespace {

using remote::StoredIdentity;

const std::string kAccount(keychain::kRemoteTlsAccount);

// One identity made once for the whole file: key generation is the slow part.
const StoredIdentity& made() {
    static const StoredIdentity identity = [] {
        auto generated = remote::generate_identity();
        EXPECT_TRUE(generated) << generated.error();
        return generated.value_or(StoredIdentity{});
    }();
    return identity;
}

std::string json_text(const std::string& value) {
    return nlohmann::json(value).dump();
}

TEST(RemoteHex, LowerHexAndSha256KnownAnswers) {
    const std::vector<std::uint8_t> bytes{0, 15, 255};
    EXPECT_EQ(remote::hex_lower(bytes), "000fff");
    EXPECT_EQ(remote::hex_lower({}), "");
    EXPECT_EQ(remote::sha256_hex(std::string_view()),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(RemoteStoredIdentity, ReadsEveryAcceptedFormAndRefusesTheRest) {
    struct Case {
        std::string name;
        std::string text;
        bool readable;
    };
    const std::vector<Case> cases{
        {"written order", R"({"host_id":"h","cert_pem":"c","key_pem":"k"})", true},
        {"other order", R"({"key_pem":"k","host_id":"h","cert_pem":"c"})", true},
        {"extra member", R"({"host_id":"h","cert_pem":"c","key_pem":"k","note":1})", true},
        {"array form", R"(["h","c","k"])", true},
        {"white space after", "{\"host_id\":\"h\",\"cert_pem\":\"c\",\"key_pem\":\"k\"}  \n", true},
        {"repeated member", R"({"host_id":"h","host_id":"h2","cert_pem":"c","key_pem":"k"})", false},
        {"missing member", R"({"host_id":"h","cert_pem":"c"})", false},
        {"non-string member", R"({"host_id":7,"cert_pem":"c","key_pem":"k"})", false},
        {"trailing garbage", R"({"host_id":"h","cert_pem":"c","key_pem":"k"}x)", false},
        {"empty object", "{}", false},
        {"short array", R"(["h","c"])", false},
        {"not json", "host_id=h", false},
    };
    for (const auto& c : cases) {
        const auto stored = remote::parse_stored_identity(c.text);
        EXPECT_EQ(stored.has_value(), c.readable) << c.name;
        if (stored) {
            EXPECT_EQ(stored->host_id, "h") << c.name;
            EXPECT_EQ(stored->cert_pem, "c") << c.name;
            EXPECT_EQ(stored->key_pem.reveal(), "k") << c.name;
        }
    }
    // What is written reads back, members in the written order.
    const auto written = remote::write_stored_identity(made());
    EXPECT_TRUE(written.reveal().starts_with("{\"host_id\":")) << written.reveal().substr(0, 20);
    EXPECT_TRUE(remote::parse_stored_identity(written.reveal()).has_value());
}

// PEM sections around the made identity's own sections.
std::string section(const std::string& label, const std::string& body) {
    return "-----BEGIN " + label + "-----\n" + body + "\n-----END " + label + "-----\n";
}
std::string body_of(const std::string& pem) {
    const auto start = pem.find('\n') + 1;
    const auto end = pem.find("-----END");
    return pem.substr(start, end - start - 1);
}

TEST(RemoteIdentityFromPem, TakesTheFirstWantedSectionsAndStopsAtAMalformedOne) {
    const std::string cert_body = body_of(made().cert_pem);
    const std::string key_body = body_of(made().key_pem.reveal());
    const std::string cert = made().cert_pem;
    const std::string key = made().key_pem.reveal();
    struct Case {
        std::string name;
        std::string cert_pem;
        std::string key_pem;
        bool readable;
    };
    const std::vector<Case> cases{
        {"as made", cert, key, true},
        {"public key before the certificate", section("PUBLIC KEY", "AAAA") + cert, key, true},
        {"carriage-return line ends", section("CERTIFICATE", cert_body), key, true},
        {"EC private key", cert, section("EC PRIVATE KEY", key_body), true},
        {"RSA private key", cert, section("RSA PRIVATE KEY", key_body), true},
        {"no certificate", section("PUBLIC KEY", "AAAA"), key, false},
        {"malformed section first", "-----BEGIN PUBLIC KEY-----\nAA!A\n-----END PUBLIC KEY-----\n" + cert,
         key, false},
        {"END label differs", "-----BEGIN CERTIFICATE-----\n" + cert_body + "\n-----END X509-----\n", key,
         false},
        {"no key", cert, section("PUBLIC KEY", "AAAA"), false},
    };
    for (auto c : cases) {
        if (c.name == "carriage-return line ends") {
            for (auto& ch : c.cert_pem) {
                ch = ch == '\n' ? '\r' : ch;
            }
        }
        const auto identity =
            remote::identity_from_pem(StoredIdentity{"h", c.cert_pem, runtime::Secret(c.key_pem)});
        EXPECT_EQ(identity.has_value(), c.readable) << c.name;
        if (identity) {
            EXPECT_EQ(identity->fingerprint, remote::sha256_hex(identity->cert_der)) << c.name;
            EXPECT_EQ(identity->key_pem.reveal(), c.key_pem) << c.name;
        }
    }
}

TEST(RemoteIdentityFromPem, AKeyOfTheWrongKindIsAcceptedAndThenRefusedByTheTlsConfiguration) {
    // An EC key relabelled as RSA reads as an identity, but the TLS library will not load it.
    const std::string relabelled = section("RSA PRIVATE KEY", body_of(made().key_pem.reveal()));
    const auto identity =
        remote::identity_from_pem(StoredIdentity{"h", made().cert_pem, runtime::Secret(relabelled)});
    ASSERT_TRUE(identity);
    const auto tls = remote::server::make_tls_context(*identity);
    EXPECT_FALSE(tls);

    // A well-formed key that is not the certificate's also fails here, not at every handshake.
    auto other = remote::generate_identity();
    ASSERT_TRUE(other);
    const auto mismatched = remote::identity_from_pem(StoredIdentity{"h", made().cert_pem, other->key_pem});
    ASSERT_TRUE(mismatched);
    EXPECT_FALSE(remote::server::make_tls_context(*mismatched));

    const auto good = remote::identity_from_pem(made());
    ASSERT_TRUE(good);
    EXPECT_TRUE(remote::server::make_tls_context(*good));
}

TEST(RemoteIdentityStore, AFirstStartStoresAnIdentityThatLaterStartsGetBack) {
    test_support::MemoryKeys keys;
    const auto first = remote::load_or_create_tls_identity(keys.store);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(keys.writes(kAccount), 1);
    EXPECT_EQ(first->host_id.size(), 36U);
    EXPECT_EQ(first->host_id[14], '4');
    const auto second = remote::load_or_create_tls_identity(keys.store);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(second->host_id, first->host_id);
    EXPECT_EQ(second->fingerprint, first->fingerprint);
    EXPECT_EQ(keys.writes(kAccount), 1) << "a readable identity is never rewritten";
}

TEST(RemoteIdentityStore, AnUnreadableRecordIsReplacedByANewIdentity) {
    for (const std::string stored : {"{}", "not json", R"({"host_id":"h","cert_pem":"x","key_pem":"y"})"}) {
        test_support::MemoryKeys keys;
        keys.put(kAccount, stored);
        const auto identity = remote::load_or_create_tls_identity(keys.store);
        ASSERT_TRUE(identity) << stored;
        EXPECT_NE(identity->host_id, "h");
        const auto replaced = keys.item(kAccount);
        ASSERT_TRUE(replaced);
        EXPECT_NE(*replaced, stored);
        EXPECT_EQ(remote::parse_stored_identity(*replaced)->host_id, identity->host_id);
    }
}

TEST(RemoteIdentityStore, AFourthMemberIsReadAndTheIdentityKept) {
    test_support::MemoryKeys keys;
    keys.put(kAccount, R"({"host_id":"abc","cert_pem":)" + json_text(made().cert_pem) + R"(,"key_pem":)" +
                           json_text(made().key_pem.reveal()) + R"(,"extra":"x"})");
    const auto identity = remote::load_or_create_tls_identity(keys.store);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->host_id, "abc");
    EXPECT_EQ(keys.writes(kAccount), 0);
}

TEST(RemoteIdentityStore, AFailedReadFailsWithTheStoresTextAndWritesNothing) {
    test_support::MemoryKeys keys;
    keys.put(kAccount, "{}");
    keys.fail_reads(true);
    const auto identity = remote::load_or_create_tls_identity(keys.store);
    ASSERT_FALSE(identity);
    EXPECT_EQ(identity.error(), "security CLI error: store locked");
    EXPECT_EQ(keys.writes(kAccount), 0);
    EXPECT_EQ(keys.item(kAccount), "{}");
}

TEST(RemoteIdentityStore, AFailedWriteFailsWithTheStoresText) {
    test_support::MemoryKeys keys;
    keys.fail_writes(true);
    const auto identity = remote::load_or_create_tls_identity(keys.store);
    ASSERT_FALSE(identity);
    EXPECT_EQ(identity.error(), "security CLI error: store locked");
    EXPECT_FALSE(keys.item(kAccount));
}

// The certificate as a peer sees it.
struct Parsed {
    std::unique_ptr<X509, decltype(&X509_free)> cert{nullptr, X509_free};
};
Parsed parse(const std::vector<std::uint8_t>& der) {
    const unsigned char* p = der.data();
    return Parsed{{d2i_X509(nullptr, &p, static_cast<long>(der.size())), X509_free}};
}

TEST(RemoteCertificate, CarriesTheFieldsPhonesRelyOn) {
    const auto identity = remote::identity_from_pem(made());
    ASSERT_TRUE(identity);
    const auto parsed = parse(identity->cert_der);
    X509* cert = parsed.cert.get();
    ASSERT_NE(cert, nullptr);
    EXPECT_EQ(X509_get_version(cert), X509_VERSION_3);

    EVP_PKEY* key = X509_get0_pubkey(cert);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(EVP_PKEY_get_base_id(key), EVP_PKEY_EC);
    char group[64] = {};
    std::size_t group_length = 0;
    ASSERT_EQ(EVP_PKEY_get_group_name(key, group, sizeof group, &group_length), 1);
    EXPECT_STREQ(group, "prime256v1");
    EXPECT_EQ(X509_get_signature_nid(cert), NID_ecdsa_with_SHA256);
    EXPECT_EQ(X509_verify(cert, key), 1) << "self-signed with its own key";

    auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(sk_GENERAL_NAME_num(names), 1);
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, 0);
    ASSERT_EQ(name->type, GEN_DNS);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(name->d.dNSName))),
              "lumenhaven.local");
    GENERAL_NAMES_free(names);
    EXPECT_EQ(X509_get_ext_by_NID(cert, NID_basic_constraints, -1), -1);
    EXPECT_EQ(X509_get_ext_by_NID(cert, NID_key_usage, -1), -1);

    const ASN1_TIME* not_before = X509_get0_notBefore(cert);
    const ASN1_TIME* not_after = X509_get0_notAfter(cert);
    EXPECT_EQ(ASN1_STRING_type(not_before), V_ASN1_UTCTIME);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(not_before))), "750101000000Z");
    EXPECT_EQ(ASN1_STRING_type(not_after), V_ASN1_GENERALIZEDTIME);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(not_after))),
              "40960101000000Z");

    // The serial is the first 20 bytes of SHA-256 over the public key, top bit cleared: positive, and no
    // longer than 20 bytes (shorter when the digest starts with a zero byte, 1 key in 128).
    const ASN1_INTEGER* serial = X509_get0_serialNumber(cert);
    EXPECT_EQ(ASN1_STRING_type(serial), V_ASN1_INTEGER) << "positive";
    unsigned char* der = nullptr;
    const int der_length = i2d_PUBKEY(X509_get0_pubkey(cert), &der);
    ASSERT_GT(der_length, 0);
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(der, static_cast<std::size_t>(der_length), digest.data());
    OPENSSL_free(der);
    digest[0] &= 0x7F;
    const std::unique_ptr<BIGNUM, decltype(&BN_free)> expected(BN_bin2bn(digest.data(), 20, nullptr),
                                                               BN_free);
    const std::unique_ptr<BIGNUM, decltype(&BN_free)> actual(ASN1_INTEGER_to_BN(serial, nullptr), BN_free);
    ASSERT_TRUE(expected && actual);
    EXPECT_EQ(BN_cmp(expected.get(), actual.get()), 0);

    EXPECT_TRUE(made().key_pem.reveal().starts_with("-----BEGIN PRIVATE KEY-----\n"));
}

TEST(RemoteCertificate, FingerprintMatchesTheOpensslTool) {
    test_support::TempHome home;
    const auto path = home.data_home() / "cert.pem";
    std::filesystem::create_directories(path.parent_path());
    {
        std::FILE* out = std::fopen(path.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs(made().cert_pem.c_str(), out);
        std::fclose(out);
    }
    const std::string command = "openssl x509 -noout -fingerprint -sha256 -in '" + path.string() + "'";
    std::FILE* tool = ::popen(command.c_str(), "r");
    ASSERT_NE(tool, nullptr);
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, tool) != nullptr;
    ::pclose(tool);
    ASSERT_TRUE(read);
    // "sha256 Fingerprint=AB:CD:..." -> "abcd..."
    std::string printed(line);
    printed = printed.substr(printed.find('=') + 1);
    std::string expected;
    for (const char c : printed) {
        if (std::isxdigit(static_cast<unsigned char>(c)) != 0) {
            expected.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    EXPECT_EQ(remote::identity_from_pem(made())->fingerprint, expected);
}

}  // namespace
