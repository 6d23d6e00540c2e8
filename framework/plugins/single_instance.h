#pragma once
// One running program per user. The first start listens on a local socket in the user's runtime folder;
// a later start connects, hands over its arguments and working directory, and ends its start with code 0
// before any web-engine object exists. A lock file makes the check-then-listen atomic between two
// simultaneous starts.

#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/plugin.h"

class QLocalServer;

namespace framework::plugins {

class SingleInstance final : public QObject, public Plugin {
    Q_OBJECT
  public:
    // Runs on the GUI thread in the first program for every later start.
    using Callback = std::function<void(std::vector<std::string> args, std::string cwd)>;

    enum class Claim { primary, handed_over, failed };

    // `folder`: where the socket and the lock file live (the user's runtime folder); `name`: their base name.
    SingleInstance(std::filesystem::path folder, std::string name, Callback callback);
    ~SingleInstance() override;

    [[nodiscard]] std::string_view name() const override { return "single-instance"; }
    bool on_start(App& app) override;

    // Becomes the first program, or hands `args` and `cwd` to the running one. A failure to set up the
    // channel is not fatal: the program then runs without the single-instance guarantee.
    Claim claim(const std::vector<std::string>& args, const std::string& cwd);
    // Stops listening and removes the socket, so that a new process started now becomes the first.
    void release();
    [[nodiscard]] std::filesystem::path socket_path() const { return folder_ / (name_ + ".sock"); }

  private:
    void accept_connections();

    std::filesystem::path folder_;
    std::string name_;
    Callback callback_;
    QLocalServer* server_ = nullptr;
};

}  // namespace framework::plugins
