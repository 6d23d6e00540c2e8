#pragma once
// Keeps Qt's accessibility bridge from holding the first window on a desktop whose accessibility service
// does not answer.

namespace lib::qt {

// Asks the accessibility service for its status with a short limit and, where Qt's bridge would otherwise
// wait on it, tells Qt through its environment not to ask again. Must run before the QApplication exists,
// while the process has no other thread.
void prepare_accessibility_bridge();

}  // namespace lib::qt
