#pragma once
// The people a FakeSteam knows, read from JSON, so an end-to-end run can set up friends, profiles, vanity
// names and libraries without compiling a test:
//   {"players": [{"steamid": "7656...", "personaname": "Alyx", "gameid": "440", ...}, ...],
//    "friend_lists": {"<steamid>": ["<steamid>", ...]},
//    "vanity_names": {"<name>": "<steamid>"},
//    "libraries": {"<steamid>": [[440, "Team Fortress 2", 120], ...]}}
// Every member is optional. A player object is sent as given; "avatarfull" and
// "communityvisibilitystate" are filled in when missing.

#include <string>
#include <string_view>

#include "support/fake_steam.h"

namespace test_support {

// Installs the people on `steam`; false with `error` naming what is wrong.
[[nodiscard]] bool load_steam_people(FakeSteam& steam, std::string_view json_text, std::string& error);

}  // namespace test_support
