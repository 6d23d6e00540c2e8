// Feeds arbitrary bytes, as a reply body, to the decoders of the services' JSON replies: the Steam Web API
// (player summaries, friend lists, vanity names), the store (items, tags) and the product web service
// (sign-in codes and tokens, account, machines, installation sizes). Crashes and sanitizer reports only:
// each decoder's own rules are in its tests.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "metadata/store_items.h"
#include "metadata/tags.h"
#include "morvaine_api/records.h"
#include "steam_api/players.h"
#include "steam_api/vanity.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    (void)steam_api::decode_player_summaries(body);
    (void)steam_api::decode_friend_list(body);
    (void)steam_api::decode_vanity_response(body);
    (void)metadata::decode_store_items(body);
    (void)metadata::decode_tag_list(body);
    (void)metadata::decode_cached_tag_names(body);
    (void)morvaine_api::decode_device_code(body);
    (void)morvaine_api::decode_device_token(body);
    (void)morvaine_api::decode_account(body);
    (void)morvaine_api::decode_machines(body);
    (void)morvaine_api::decode_installation_size(body);
    return 0;
}
