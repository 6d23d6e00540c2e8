/*
 * Assembles the record, giving the product client the same HTTP client and endpoints that web
 * carries.
 */
#include "morvaine_api/product_deps.h"

namespace morvaine_api {

ProductDeps product_deps(const steam_api::Web& web, const keychain::KeyStore& keys, ApiKeyCache& key_cache,
                         runtime::Runtime& runtime) {
    return ProductDeps{Client(web.http, web.endpoints), web, keys, key_cache, runtime};
}

}  // namespace morvaine_api
