#include "platform/secret_store.h"

namespace platform {

std::expected<process::Finished, SecretStoreError> run_store_tool(std::vector<std::string> argv,
                                                                  const std::stop_token& stop,
                                                                  std::optional<std::string> input) {
    process::Command command;
    command.argv = std::move(argv);
    command.input = std::move(input);
    command.out = process::Stream::capture;
    command.err = process::Stream::capture;
    // No time bound: a locked store may ask the user to unlock it, and that takes as long as it takes,
    // unless the caller stops waiting.
    auto finished = process::run(command, stop);
    if (!finished) {
        return std::unexpected(SecretStoreError::io_failure(finished.error()));
    }
    return std::move(*finished);
}

SecretStoreError tool_failure(const process::Finished& finished) {
    return SecretStoreError::refused(finished.err);
}

}  // namespace platform
