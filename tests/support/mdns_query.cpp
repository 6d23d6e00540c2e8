#include "support/mdns_query.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test_support {

namespace {

constexpr std::uint16_t kPort = 5353;
constexpr const char* kGroup = "224.0.0.251";
constexpr std::uint16_t kTypeA = 1;
constexpr std::uint16_t kTypePtr = 12;
constexpr std::uint16_t kTypeTxt = 16;
constexpr std::uint16_t kTypeSrv = 33;

struct Reader {
    const std::vector<std::uint8_t>& data;
    std::size_t pos = 0;
    bool ok = true;

    std::uint16_t u16() {
        if (pos + 2 > data.size()) {
            ok = false;
            return 0;
        }
        const auto value = static_cast<std::uint16_t>((data[pos] << 8) | data[pos + 1]);
        pos += 2;
        return value;
    }
    // A possibly compressed name starting at `at`; the reader's position moves past it when `advance`.
    std::string name_at(std::size_t at, bool advance) {
        std::string out;
        std::size_t p = at;
        bool jumped = false;
        for (int hops = 0; hops < 64 && p < data.size(); ++hops) {
            const std::uint8_t length = data[p];
            if (length == 0) {
                if (!jumped && advance) {
                    pos = p + 1;
                }
                return out;
            }
            if ((length & 0xC0) == 0xC0) {
                if (p + 1 >= data.size()) {
                    break;
                }
                if (!jumped && advance) {
                    pos = p + 2;
                }
                jumped = true;
                p = static_cast<std::size_t>(((length & 0x3F) << 8) | data[p + 1]);
                continue;
            }
            if (p + 1 + length > data.size()) {
                break;
            }
            out += (out.empty() ? "" : ".") + std::string(data.begin() + static_cast<long>(p) + 1,
                                                          data.begin() + static_cast<long>(p) + 1 + length);
            p += 1 + length;
        }
        ok = false;
        return out;
    }
    std::string name() { return name_at(pos, true); }
};

std::vector<std::uint8_t> query_packet(const std::string& service_type) {
    std::vector<std::uint8_t> packet{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};  // one question
    std::size_t start = 0;
    while (start <= service_type.size()) {
        const auto dot = service_type.find('.', start);
        const auto end = dot == std::string::npos ? service_type.size() : dot;
        packet.push_back(static_cast<std::uint8_t>(end - start));
        packet.insert(packet.end(), service_type.begin() + static_cast<long>(start),
                      service_type.begin() + static_cast<long>(end));
        start = end + 1;
    }
    packet.insert(packet.end(), {0, 0, kTypePtr, 0, 1});
    return packet;
}

void read_records(const std::vector<std::uint8_t>& packet, MdnsSeen& seen) {
    Reader r{packet};
    r.pos = 4;
    const std::uint16_t questions = r.u16();
    const std::uint16_t records = static_cast<std::uint16_t>(r.u16() + r.u16() + r.u16());
    for (int i = 0; i < questions && r.ok; ++i) {
        (void)r.name();
        r.pos += 4;
    }
    for (int i = 0; i < records && r.ok; ++i) {
        (void)r.name();
        const std::uint16_t type = r.u16();
        r.pos += 6;  // class, ttl
        const std::uint16_t length = r.u16();
        const std::size_t data_start = r.pos;
        if (!r.ok || data_start + length > packet.size()) {
            return;
        }
        if (type == kTypePtr) {
            seen.ptr.push_back(r.name_at(data_start, false));
        } else if (type == kTypeSrv && length >= 7) {
            seen.srv_port =
                static_cast<std::uint16_t>((packet[data_start + 4] << 8) | packet[data_start + 5]);
            seen.srv_target = r.name_at(data_start + 6, false);
        } else if (type == kTypeTxt) {
            for (std::size_t p = data_start; p < data_start + length;) {
                const std::size_t n = packet[p];
                seen.txt.emplace_back(
                    packet.begin() + static_cast<long>(p) + 1,
                    packet.begin() + static_cast<long>(std::min(p + 1 + n, data_start + length)));
                p += 1 + n;
            }
        } else if (type == kTypeA && length == 4) {
            seen.addresses.push_back(
                std::to_string(packet[data_start]) + "." + std::to_string(packet[data_start + 1]) + "." +
                std::to_string(packet[data_start + 2]) + "." + std::to_string(packet[data_start + 3]));
        }
        r.pos = data_start + length;
    }
}

std::string errno_text(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

std::optional<MdnsSeen> query_mdns(const std::string& service_type, std::chrono::milliseconds wait,
                                   std::string* error) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        if (error != nullptr) {
            *error = errno_text("socket");
        }
        return std::nullopt;
    }
    const int on = 1;
    in_addr loopback{};
    ::inet_pton(AF_INET, "127.0.0.1", &loopback);
    ip_mreq membership{};
    ::inet_pton(AF_INET, kGroup, &membership.imr_multiaddr);
    membership.imr_interface = loopback;
    sockaddr_in bind_to{};
    bind_to.sin_family = AF_INET;
    bind_to.sin_port = htons(kPort);
    bind_to.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&bind_to), sizeof bind_to) != 0 ||
        ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0 ||
        ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback) != 0) {
        if (error != nullptr) {
            *error = errno_text("setup");
        }
        ::close(fd);
        return std::nullopt;
    }
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(kPort);
    ::inet_pton(AF_INET, kGroup, &group.sin_addr);
    const auto query = query_packet(service_type);

    MdnsSeen seen;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto next_query = std::chrono::steady_clock::now();
    while (!seen.srv_port && std::chrono::steady_clock::now() < deadline) {
        if (std::chrono::steady_clock::now() >= next_query) {
            (void)::sendto(fd, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&group),
                           sizeof group);
            next_query += std::chrono::milliseconds(500);
        }
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) {
            continue;
        }
        std::vector<std::uint8_t> packet(9000);
        const auto size = ::recv(fd, packet.data(), packet.size(), 0);
        if (size < 12) {
            continue;
        }
        packet.resize(static_cast<std::size_t>(size));
        if ((packet[2] & 0x80) != 0) {  // responses only
            read_records(packet, seen);
        }
    }
    ::close(fd);
    return seen;
}

}  // namespace test_support
