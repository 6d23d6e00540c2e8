/*
 * Decides at start-up whether this process becomes the listening program or passes its arguments
 * to one that already listens. claim() takes the file lock, tries to connect, and only when nobody
 * answers clears the old socket and listens. From then on accept_connections() reads one JSON line
 * from each later start and passes its content to the callback, until release() closes the server.
 */
#include "framework/plugins/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fd.h"

namespace framework::plugins {
namespace {

// Milliseconds to wait for a running program to accept; a timeout counts as nobody answering.
constexpr int kConnectMs = 1000;
constexpr int kWriteMs = 2000;
// A start message bigger than this is cut off; arguments are ignored anyway.
constexpr qint64 kMaxMessage = qint64{64} * 1024;

// Holds an exclusive flock on the lock file for the scope; closing the descriptor releases it.
class LockFile {
  public:
    // flock waits without a time limit while another start is still in its claim. O_CLOEXEC keeps
    // the descriptor out of programs started later, which would otherwise hold the lock on. With
    // O_NOFOLLOW the open fails when the lock file's name is a symbolic link.
    explicit LockFile(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
        if (fd_.open() && ::flock(fd_.get(), LOCK_EX) != 0) {
            fd_.reset();
        }
    }
    [[nodiscard]] bool held() const { return fd_.open(); }

  private:
    platform::Fd fd_;
};

}  // namespace

SingleInstance::SingleInstance(std::filesystem::path folder, std::string name, Callback callback)
    : folder_(std::move(folder)), name_(std::move(name)), callback_(std::move(callback)) {}

SingleInstance::~SingleInstance() {
    release();
}

bool SingleInstance::on_start(App& /*app*/) {
    QStringList arguments = QCoreApplication::arguments();
    std::vector<std::string> args;
    for (const QString& argument : arguments) {
        args.push_back(argument.toStdString());
    }
    // A failed claim also returns true, so the program starts without the channel; only a handover
    // ends the start.
    return claim(args, QDir::currentPath().toStdString()) != Claim::handed_over;
}

SingleInstance::Claim SingleInstance::claim(const std::vector<std::string>& args, const std::string& cwd) {
    std::error_code error;
    // This overload reports errors without throwing. If the folder is still not there, opening the
    // lock file fails and the claim ends as failed.
    std::filesystem::create_directories(folder_, error);
    // A folder we make here (the fallback when there is no runtime folder) is the user's alone.
    ::chmod(folder_.c_str(), 0700);
    // Held until claim() returns, thus past listen(). Of two simultaneous starts, the second waits
    // here and then finds the first one's socket; without the lock both could find nobody and both
    // try to listen.
    LockFile lock(folder_ / (name_ + ".lock"));
    if (!lock.held()) {
        return Claim::failed;
    }
    const QString path = QString::fromStdString(socket_path().string());
    {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(kConnectMs)) {
            // dump() with indent -1 writes one line and escapes line breaks inside strings, so the
            // newline sent after it marks the end of the message.
            const nlohmann::json message = {{"args", args}, {"cwd", cwd}};
            socket.write(QByteArray::fromStdString(
                message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
            socket.write("\n");
            socket.waitForBytesWritten(kWriteMs);
            socket.disconnectFromServer();
            return Claim::handed_over;
        }
    }
    // Nobody answers: any socket file left is stale, and the lock makes removing it safe.
    QLocalServer::removeServer(path);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        delete server_;
        server_ = nullptr;
        return Claim::failed;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] { accept_connections(); });
    return Claim::primary;
}

void SingleInstance::accept_connections() {
    while (QLocalSocket* socket = server_ ? server_->nextPendingConnection() : nullptr) {
        // The server owns its pending sockets. Moving them to this object lets a connection
        // outlive the server that release() deletes.
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            // Waits for more data until a whole line is there or the size limit is reached. A
            // message cut at the limit no longer parses, and the callback then gets empty
            // arguments and an empty directory.
            if (!socket->canReadLine() && socket->bytesAvailable() < kMaxMessage) {
                return;
            }
            const QByteArray line = socket->readLine(kMaxMessage);
            socket->disconnectFromServer();
            std::vector<std::string> args;
            std::string cwd;
            const auto message = nlohmann::json::parse(line.toStdString(), nullptr, false);
            if (message.is_object()) {
                if (const auto it = message.find("args"); it != message.end() && it->is_array()) {
                    for (const auto& arg : *it) {
                        if (arg.is_string()) {
                            args.push_back(arg.get<std::string>());
                        }
                    }
                }
                if (const auto it = message.find("cwd"); it != message.end() && it->is_string()) {
                    cwd = it->get<std::string>();
                }
            }
            if (callback_) {
                callback_(std::move(args), std::move(cwd));
            }
        });
    }
}

void SingleInstance::release() {
    // Makes a repeated call harmless, such as the destructor's after an explicit release().
    if (server_ == nullptr) {
        return;
    }
    server_->close();  // also removes the socket file
    delete server_;
    server_ = nullptr;
}

}  // namespace framework::plugins
