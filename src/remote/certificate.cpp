// A new identity: an ECDSA P-256 key and a self-signed X.509 v3 certificate for it.

#include <array>
#include <string>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/sha.h>

#include "remote/identity.h"
#include "runtime/crypto/openssl_error.h"
#include "runtime/crypto/openssl_handles.h"
#include "runtime/crypto/random.h"

namespace remote {

namespace {

using namespace runtime::openssl;

constexpr const char* kCommonName = "Lumenhaven remote";
constexpr const char* kSubjectAltName = "DNS:lumenhaven.local";
// As UTCTime and GeneralizedTime: ASN1_TIME_set_string_X509 picks the form each year needs.
constexpr const char* kNotBefore = "19750101000000Z";
// 4096 lies past 2049, the last year UTCTime can express in a certificate, so this becomes
// GeneralizedTime, while 1975 above becomes UTCTime.
constexpr const char* kNotAfter = "40960101000000Z";

// The first 20 bytes of SHA-256 over the DER public key, top bit cleared so the number is positive.
bool set_serial(X509* certificate, EVP_PKEY* key) {
    // Left null so that i2d_PUBKEY allocates the output itself. The Buffer takes it over before
    // the length is tested, which covers the early return as well.
    unsigned char* encoded = nullptr;
    const int length = i2d_PUBKEY(key, &encoded);
    const Buffer der(encoded);
    if (length <= 0) {
        return false;
    }
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(der.get(), static_cast<std::size_t>(length), digest.data());
    // BN_bin2bn reads big-endian, so this is the top byte: 0x9C becomes 0x1C. With its top bit
    // set, DER would add a leading zero and the serial would take 21 bytes, one more than X.509
    // allows.
    digest[0] &= 0x7F;
    Bignum serial(BN_bin2bn(digest.data(), 20, nullptr));
    return serial && BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate)) != nullptr;
}

bool set_validity(X509* certificate) {
    Asn1Time not_before(ASN1_TIME_new());
    Asn1Time not_after(ASN1_TIME_new());
    // The set1 calls copy the times, so both handles still own theirs.
    return not_before && not_after && ASN1_TIME_set_string_X509(not_before.get(), kNotBefore) == 1 &&
           ASN1_TIME_set_string_X509(not_after.get(), kNotAfter) == 1 &&
           X509_set1_notBefore(certificate, not_before.get()) == 1 &&
           X509_set1_notAfter(certificate, not_after.get()) == 1;
}

bool set_names(X509* certificate) {
    // Points into the certificate, so the entry added below changes the subject directly. The
    // issuer is copied from it afterwards, which makes the two equal, as a self-signed certificate
    // needs.
    X509_NAME* name = X509_get_subject_name(certificate);
    const auto* cn = reinterpret_cast<const unsigned char*>(kCommonName);
    if (X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, cn, -1, -1, 0) != 1 ||
        X509_set_issuer_name(certificate, name) != 1) {
        return false;
    }
    // A literal DNS name needs no configuration or context, hence the nulls. X509_add_ext appends
    // a copy, so san keeps its own.
    X509Extension san(X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, kSubjectAltName));
    return san && X509_add_ext(certificate, san.get(), -1) == 1;
}

std::optional<std::string> pem_of(const auto& write) {
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || !write(bio.get())) {
        return std::nullopt;
    }
    char* data = nullptr;
    // The data still belongs to the BIO and goes with it, so the text is copied out before
    // returning.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

std::expected<StoredIdentity, std::string> generate_identity() {
    // OpenSSL's error queue is per thread and may hold entries from earlier work, which should not
    // be mistaken for a failure here.
    ERR_clear_error();
    Pkey key(EVP_EC_gen("P-256"));
    if (!key) {
        return std::unexpected(last_error("key generation failed"));
    }
    X509Ptr certificate(X509_new());
    // X509_sign must stay last, because the signature covers everything set before it. It returns
    // the signature's length, so success is any value above 0, not just 1.
    if (!certificate || X509_set_version(certificate.get(), X509_VERSION_3) != 1 ||
        !set_serial(certificate.get(), key.get()) || !set_validity(certificate.get()) ||
        !set_names(certificate.get()) || X509_set_pubkey(certificate.get(), key.get()) != 1 ||
        X509_sign(certificate.get(), key.get(), EVP_sha256()) <= 0) {
        return std::unexpected(last_error("certificate generation failed"));
    }
    auto cert_pem = pem_of([&](BIO* bio) { return PEM_write_bio_X509(bio, certificate.get()) == 1; });
    auto key_pem = pem_of([&](BIO* bio) {
        // Without a cipher the key is written as plain PKCS#8 under "PRIVATE KEY", a label
        // identity_from_pem accepts.
        return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    });
    if (!cert_pem || !key_pem) {
        return std::unexpected(last_error("PEM encoding failed"));
    }
    auto host_id = runtime::new_uuid_v4();
    if (!host_id) {
        return std::unexpected(std::move(host_id.error().detail));
    }
    return StoredIdentity{std::move(*host_id), std::move(*cert_pem), runtime::Secret(std::move(*key_pem))};
}

}  // namespace remote
