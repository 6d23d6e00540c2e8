#pragma once
// What the scan and the version lookups need, taken from the Battle.net deps.

#include "battlenet/commands.h"
#include "battlenet/games.h"
#include "battlenet/versions.h"

namespace battlenet {

// The agent's folder and the box-art base of this program.
[[nodiscard]] ScanPlaces scan_places(const Deps& deps);
// The version service over the process's HTTP client and `cache`.
[[nodiscard]] VersionService version_service(const Deps& deps, VersionCache& cache);

}  // namespace battlenet
