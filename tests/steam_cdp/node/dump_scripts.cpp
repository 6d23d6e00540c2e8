// Prints the exact expressions the commands send to the Steam client, as one JSON object, for the script
// tests that run them under Node.
#include <cstdint>
#include <iostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "steam_cdp/scripts.h"

int main() {
    const std::vector<std::uint32_t> none;
    const std::vector<std::uint32_t> three{1, 2, 3};
    nlohmann::json out;
    out["locator"] = std::string(steam_cdp::kStoreLocator);
    out["downloads"] = steam_cdp::store_script(steam_cdp::kDownloadsScript);
    out["startNone"] = steam_cdp::store_script(steam_cdp::update_start_body(none));
    out["startThree"] = steam_cdp::store_script(steam_cdp::update_start_body(three));
    out["pause440"] = steam_cdp::store_script(steam_cdp::update_pause_body(440));
    std::cout << out.dump() << "\n";
    return 0;
}
