#pragma once
// The composition root's services as command inputs. A service the root did not supply is refused like an
// unmanaged state, so a body never runs without what it needs.

#include <functional>

#include "lib/invocation.h"
#include "morvaine_api/api_key.h"

namespace steam_api {
struct Web;
}

namespace lib {

using ApiKeyReader = std::function<morvaine_api::ApiKeyResult()>;

[[nodiscard]] Input<const steam_api::Web*> steam_web(const Invocation& call);
// Reads the Steam Web API key through the application's key cache (morvaine_api::api_key).
[[nodiscard]] Input<ApiKeyReader> api_key_reader(const Invocation& call);

}  // namespace lib
