/*
 * Pairs each OpenSSL type with a stateless deleter that calls its matching free function, so a
 * unique_ptr releases the object on early returns and exceptions too. A handle is the size of a
 * plain pointer and skips the deleter when it is null.
 */
#pragma once
// Owning handles for OpenSSL objects. Nothing else calls OpenSSL's free functions.

#include <memory>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace runtime::openssl {

// Keys are reference counted: this gives up one reference, and the key lives on while another
// holder has one.
struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct MdDeleter {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};

struct X509Deleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct X509ExtensionDeleter {
    void operator()(X509_EXTENSION* extension) const { X509_EXTENSION_free(extension); }
};
// Frees the whole chain, so a Bio that holds the head must be the only owner of the BIOs linked
// behind it.
struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free_all(bio); }
};
struct BignumDeleter {
    void operator()(BIGNUM* number) const { BN_free(number); }
};
struct Asn1TimeDeleter {
    void operator()(ASN1_TIME* time) const { ASN1_TIME_free(time); }
};
// OPENSSL_free matches OpenSSL's own allocator, which delete would not. The handle carries no
// length, so the caller keeps that separately.
struct BufferDeleter {
    void operator()(unsigned char* bytes) const { OPENSSL_free(bytes); }
};

using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using X509Extension = std::unique_ptr<X509_EXTENSION, X509ExtensionDeleter>;
using Bio = std::unique_ptr<BIO, BioDeleter>;
using Bignum = std::unique_ptr<BIGNUM, BignumDeleter>;
using Asn1Time = std::unique_ptr<ASN1_TIME, Asn1TimeDeleter>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;
using Md = std::unique_ptr<EVP_MD, MdDeleter>;
// Bytes that OpenSSL allocated for its caller (an i2d_* encoding, say).
using Buffer = std::unique_ptr<unsigned char, BufferDeleter>;

}  // namespace runtime::openssl
