#include "morvaine_api/api_key.h"

namespace morvaine_api {

ApiKeyResult api_key(const keychain::KeyStore& store) {
    return store.get(keychain::steam_api_key_account);
}

}  // namespace morvaine_api
