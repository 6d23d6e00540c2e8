#pragma once
// The lighting manager's configuration as the program keeps it: the lighting settings and the calibration
// table. The manager is handed this reader, so the lighting module never reads the settings itself.

#include <functional>

#include "lighting/manager/core.h"

namespace db {
class Db;
}

namespace settings {

// Each part read in its own short Db lock hold; a failed read leaves that part at its default. With the gate
// closed (or absent) lighting is off and lighting_enabled is not read. Only usable source names are kept,
// and a default theme only when it passes the theme rule.
[[nodiscard]] lighting::manager::LightingConfig lighting_config(db::Db& db,
                                                                const std::function<bool()>& gate);

}  // namespace settings
