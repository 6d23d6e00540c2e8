#pragma once
// Owning handles for OpenSSL objects. Nothing else calls OpenSSL's free functions.

#include <memory>

#include <openssl/evp.h>

namespace runtime::openssl {

struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct MdDeleter {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};

using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;
using Md = std::unique_ptr<EVP_MD, MdDeleter>;

}  // namespace runtime::openssl
