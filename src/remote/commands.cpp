#include "remote/commands.h"

#include "remote/remote.h"
#include "runtime/invocation.h"

namespace remote {

std::vector<runtime::CommandRow> commands() {
    using runtime::ArgType;
    using runtime::kNeverRecorded;
    // remote_set_enabled's start failure is recorded by the start itself; nothing else here records.
    return {
        runtime::async_row("remote_status", kNeverRecorded, {}, remote_status),
        runtime::async_row("remote_set_enabled", kNeverRecorded, {{"enabled", ArgType::boolean}},
                           remote_set_enabled),
        runtime::async_row("remote_pair_start", kNeverRecorded, {}, remote_pair_start),
        runtime::sync_row("remote_pair_cancel", kNeverRecorded, {}, remote_pair_cancel),
        runtime::async_row("remote_devices_list", kNeverRecorded, {}, remote_devices_list),
        runtime::async_row("remote_device_remove", kNeverRecorded, {{"id", ArgType::text}},
                           remote_device_remove),
    };
}

}  // namespace remote
