#pragma once
// SIGTERM and SIGINT (logout, shutdown, Ctrl+C) become an orderly exit request on the GUI thread. The
// handler only writes one byte to a pipe; the loop reads it and does the work.

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace framework {

class ExitSignals final : public QObject {
    Q_OBJECT
  public:
    // `on_signal` runs on the GUI thread for every signal received. Only one instance may exist at a time.
    explicit ExitSignals(std::function<void(int signal)> on_signal);
    ~ExitSignals() override;

    [[nodiscard]] bool installed() const { return notifier_ != nullptr; }

  private:
    std::function<void(int)> on_signal_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace framework
