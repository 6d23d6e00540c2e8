// The network every real-program test runs in: loopback carries the test's fakes and the DevTools
// protocol, while an outside address or name fails at once rather than leaving the machine.
#include "private_network.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/temp_home.h"

namespace {

using namespace std::chrono_literals;

// A socket closed at the end of the scope.
struct Socket {
    int fd;
    explicit Socket(int family) : fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
};

// The errno of a non-blocking connect to `address`:`port`; EINPROGRESS means the attempt went out.
int connect_error(const char* address, std::uint16_t port) {
    sockaddr_storage target{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&target);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&target);
    if (::inet_pton(AF_INET, address, &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        length = sizeof(sockaddr_in);
    } else if (::inet_pton(AF_INET6, address, &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        length = sizeof(sockaddr_in6);
    } else {
        return EINVAL;
    }
    const Socket socket(target.ss_family);
    if (socket.fd < 0) {
        return errno;
    }
    ::fcntl(socket.fd, F_SETFL, O_NONBLOCK);
    return ::connect(socket.fd, reinterpret_cast<const sockaddr*>(&target), length) == 0 ? 0 : errno;
}

class PrivateNetwork : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!e2e::network_is_private()) {
            GTEST_SKIP() << e2e::kPrivateNetworkNeeded;
        }
    }
};

TEST_F(PrivateNetwork, LoopbackCarriesAConnection) {
    const Socket listener(AF_INET);
    ASSERT_GE(listener.fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(listener.fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener.fd, 1), 0);
    ASSERT_EQ(::getsockname(listener.fd, reinterpret_cast<sockaddr*>(&address), &length), 0);

    const Socket client(AF_INET);
    ASSERT_EQ(::connect(client.fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0)
        << std::strerror(errno);
    const int accepted = ::accept(listener.fd, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    ASSERT_EQ(::send(client.fd, "ping", 4, 0), 4);
    char got[4] = {};
    EXPECT_EQ(::recv(accepted, got, sizeof(got), MSG_WAITALL), 4);
    ::close(accepted);
    EXPECT_EQ(std::string(got, 4), "ping");
}

TEST_F(PrivateNetwork, AnOutsideAddressIsUnreachableAtOnce) {
    // Documentation addresses: nothing answers them anywhere. A connect that started (EINPROGRESS) would
    // have sent a packet out; here it must fail before that.
    struct Case {
        const char* address;
        std::uint16_t port;
    };
    for (const Case& c : {Case{"203.0.113.1", 443}, Case{"198.51.100.7", 80}, Case{"2001:db8::1", 443}}) {
        const int error = connect_error(c.address, c.port);
        if (error == EAFNOSUPPORT) {
            continue;  // no IPv6 in this kernel: nothing to reach either
        }
        EXPECT_EQ(error, ENETUNREACH) << c.address << ": " << std::strerror(error);
    }
}

TEST_F(PrivateNetwork, AnOutsideNameFailsToResolveWithinASecond) {
    // The page's update check and the web engine's image loads start with a name; the resolver's servers
    // are outside, so the lookup must fail instead of waiting out its retries.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const auto started = std::chrono::steady_clock::now();
    const int status = ::getaddrinfo("updates.lumenhaven.example", "443", &hints, &found);
    const auto took = std::chrono::steady_clock::now() - started;
    if (found != nullptr) {
        ::freeaddrinfo(found);
    }
    EXPECT_NE(status, 0);
    EXPECT_LT(took, 1s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

TEST_F(PrivateNetwork, ShowsOnlyTheRunsOwnProcesses) {
    // The running-game probe reads every process of its user: another run's stand-in game must not be
    // among them. In a process namespace of its own the run's first process is the wrapper itself, and
    // /proc lists nothing from before it (the machine's own first process included).
    const std::string first = test_support::read_file("/proc/1/cmdline");
    EXPECT_NE(first.find("in-private-network.sh"), std::string::npos) << first;
    int processes = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        processes += !name.empty() && name.find_first_not_of("0123456789") == std::string::npos ? 1 : 0;
    }
    // The wrapper, the test binary, and at most a shell or a keyring session between them.
    EXPECT_LE(processes, 8);
}

}  // namespace
