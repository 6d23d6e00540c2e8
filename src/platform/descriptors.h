#pragma once
// Keeping this process's descriptors out of a program it executes.

namespace platform {

// Marks every descriptor from `first` upwards close-on-exec, so that an exec starts with none of them.
void close_on_exec_from(int first);

}  // namespace platform
