#pragma once
// Each module's deps record, built from the long-lived objects.

#include "account/commands.h"
#include "auth/commands.h"
#include "backgrounds/commands.h"
#include "battlenet/commands.h"
#include "crowdsource/commands.h"
#include "desktop/commands.h"
#include "downloads/commands.h"
#include "friends_playing/commands.h"
#include "gamepads/commands.h"
#include "group/commands.h"
#include "lib/long_lived.h"
#include "library/commands.h"
#include "lighting/commands.h"
#include "lighting/manager/manager.h"
#include "metadata/commands.h"
#include "morvaine_api/product_deps.h"
#include "play_sync/commands.h"
#include "polls/commands.h"
#include "remote/remote.h"
#include "settings/command_rows.h"
#include "speed_test/commands.h"
#include "steam_cdp/commands.h"
#include "steam_local/commands.h"

namespace lib {

[[nodiscard]] morvaine_api::ProductDeps product_deps(const LongLived& objects);
[[nodiscard]] desktop::Deps desktop_deps(const LongLived& objects);
[[nodiscard]] settings::Deps settings_deps(const LongLived& objects);
[[nodiscard]] backgrounds::Deps backgrounds_deps(const LongLived& objects);
[[nodiscard]] library::Deps library_deps(const LongLived& objects);
[[nodiscard]] metadata::Deps metadata_deps(const LongLived& objects);
[[nodiscard]] account::Deps account_deps(const LongLived& objects);
[[nodiscard]] auth::Deps auth_deps(const LongLived& objects);
[[nodiscard]] play_sync::Deps play_sync_deps(const LongLived& objects);
// The agent's folder from this system's places, read once per call.
[[nodiscard]] battlenet::Deps battlenet_deps(const LongLived& objects);
[[nodiscard]] steam_cdp::Deps steam_cdp_deps(const LongLived& objects);
[[nodiscard]] steam_local::Deps steam_local_deps(const LongLived& objects);
[[nodiscard]] group::Deps group_deps(const LongLived& objects);
[[nodiscard]] friends_playing::Deps friends_playing_deps(const LongLived& objects);
[[nodiscard]] polls::Deps polls_deps(const LongLived& objects);
[[nodiscard]] speed_test::Deps speed_test_deps(const LongLived& objects);
[[nodiscard]] crowdsource::Deps crowdsource_deps(const LongLived& objects);
[[nodiscard]] downloads::Deps downloads_deps(const LongLived& objects);
[[nodiscard]] gamepads::Deps gamepads_deps(const LongLived& objects);
// The gate asks the account's features on every call.
[[nodiscard]] lighting::Deps lighting_deps(const LongLived& objects);
// The manager thread's parts over the managed Db: the same gate and the automatic palettes' work.
[[nodiscard]] lighting::manager::ProgramDeps lighting_manager_deps(const LongLived& objects,
                                                                   std::shared_ptr<db::Db> db);
// The remote server's needs; `app` is the handle the server looks the Db up through.
[[nodiscard]] remote::RemoteDeps remote_deps(const LongLived& objects, runtime::AppHandle& app);

}  // namespace lib
