#pragma once
// Waits, without blocking the GUI thread, for the desktop's tray host to answer. Qt's tray asks the
// StatusNotifierWatcher with blocking D-Bus calls when an icon is made (and keeps the first verdict for the
// whole process), so a panel that froze would hold the GUI thread for D-Bus's 25 s limit; the icon is made
// only once the watcher has answered an asynchronous question, or is known to be absent.

#include <QObject>
#include <functional>

namespace framework {

class TrayHostWait final : public QObject {
  public:
    // `ready` runs once, on the GUI thread (possibly inside this constructor): when the watcher answered,
    // when nobody owns its name, or when there is no session bus. A watcher that does not answer is asked
    // again until it does; `ready` may never run.
    explicit TrayHostWait(std::function<void()> ready, QObject* parent = nullptr);

  private:
    void ask();

    std::function<void()> ready_;
};

}  // namespace framework
