#include "platform/secret_store.h"

#include "runtime/unicode.h"

namespace platform {

std::expected<runtime::process::Finished, SecretStoreError> run_store_tool(std::vector<std::string> argv,
                                                                           std::optional<std::string> input) {
    runtime::process::Command command;
    command.argv = std::move(argv);
    command.input = std::move(input);
    command.out = runtime::process::Stream::capture;
    command.err = runtime::process::Stream::capture;
    // No time bound: a locked store may ask the user to unlock it, and that takes as long as it takes.
    auto finished = runtime::process::run(command);
    if (!finished) {
        return std::unexpected(SecretStoreError::io_failure(finished.error()));
    }
    return std::move(*finished);
}

SecretStoreError tool_failure(const runtime::process::Finished& finished) {
    return SecretStoreError::refused(runtime::unicode::decode_lossy(finished.err));
}

}  // namespace platform
