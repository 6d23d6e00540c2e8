#include "remote/commands.h"

#include "remote/remote.h"
#include "runtime/invocation.h"

namespace remote {

std::vector<runtime::CommandRow> commands() {
    using runtime::ArgType;
    using runtime::never_recorded;
    // remote_set_enabled's start failure is recorded by the start itself; nothing else here records.
    return {
        runtime::async_row("remote_status", never_recorded, {}, remote_status),
        runtime::async_row("remote_set_enabled", never_recorded, {{"enabled", ArgType::boolean}},
                           remote_set_enabled),
        runtime::async_row("remote_pair_start", never_recorded, {}, remote_pair_start),
        runtime::sync_row("remote_pair_cancel", never_recorded, {}, remote_pair_cancel),
        runtime::async_row("remote_devices_list", never_recorded, {}, remote_devices_list),
        runtime::async_row("remote_device_remove", never_recorded, {{"id", ArgType::text}},
                           remote_device_remove),
    };
}

}  // namespace remote
