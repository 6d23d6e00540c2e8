/*
 * Collects the records carried by the mDNS responses that arrive during a given time.
 * listen_mdns() joins the group, calls `ready`, then polls until the deadline and hands each
 * response to read_records(), which walks it with a Reader. The Reader checks its position against
 * the packet's size: a short or malformed packet clears `ok`, and parsing stops there with the
 * records already read kept.
 */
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

// A cursor over one packet. Once a read runs out of bounds `ok` stays false, so a caller can make
// several reads and test it once.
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
        // The hop limit ends a chain of pointers that loops; an ordinary label counts as a hop as
        // well.
        for (int hops = 0; hops < 64 && p < data.size(); ++hops) {
            const std::uint8_t length = data[p];
            if (length == 0) {
                if (!jumped && advance) {
                    pos = p + 1;
                }
                return out;
            }
            // Two set high bits mark a pointer, whose other 14 bits are an offset from the
            // packet's start: C0 0C continues at byte 12.
            if ((length & 0xC0) == 0xC0) {
                if (p + 1 >= data.size()) {
                    break;
                }
                // The record goes on right after the first pointer, wherever the name itself ends,
                // so later jumps leave `pos` alone.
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

void read_records(const std::vector<std::uint8_t>& packet, std::vector<MdnsRecord>& seen) {
    Reader r{packet};
    // Past the ID and the flags, to the four section counts.
    r.pos = 4;
    const std::uint16_t questions = r.u16();
    // Answer, authority and additional records share one layout, so they are read as a single run.
    const std::uint16_t records = static_cast<std::uint16_t>(r.u16() + r.u16() + r.u16());
    for (int i = 0; i < questions && r.ok; ++i) {
        (void)r.name();
        r.pos += 4;
    }
    for (int i = 0; i < records && r.ok; ++i) {
        MdnsRecord record;
        record.name = r.name();
        record.type = r.u16();
        (void)r.u16();  // class
        record.ttl = (static_cast<std::uint32_t>(r.u16()) << 16) | r.u16();
        const std::uint16_t length = r.u16();
        // A record whose data would pass the packet's end is dropped, and the rest of the packet
        // with it.
        if (!r.ok || r.pos + length > packet.size()) {
            return;
        }
        seen.push_back(std::move(record));
        r.pos += length;
    }
}

std::string errno_text(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

std::optional<std::vector<MdnsRecord>> listen_mdns(const std::string& interface_address,
                                                   std::chrono::milliseconds wait,
                                                   const std::function<void()>& ready, std::string* error) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        if (error != nullptr) {
            *error = errno_text("socket");
        }
        return std::nullopt;
    }
    const int on = 1;
    ip_mreq membership{};
    ::inet_pton(AF_INET, kGroup, &membership.imr_multiaddr);
    ::inet_pton(AF_INET, interface_address.c_str(), &membership.imr_interface);
    sockaddr_in bind_to{};
    bind_to.sin_family = AF_INET;
    bind_to.sin_port = htons(kPort);
    bind_to.sin_addr.s_addr = htonl(INADDR_ANY);
    // The host's own responder holds the port too; both get every datagram of the group.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&bind_to), sizeof bind_to) != 0 ||
        ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0) {
        // The text is taken before close(), which may change errno.
        if (error != nullptr) {
            *error = errno_text("setup");
        }
        ::close(fd);
        return std::nullopt;
    }
    // The group is already joined, so an answer to whatever `ready` sends waits in the socket;
    // `wait` counts from its return.
    ready();
    std::vector<MdnsRecord> seen;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd readable{fd, POLLIN, 0};
        // Short polls let the deadline be checked about every 50 ms on a silent network.
        if (::poll(&readable, 1, 50) <= 0) {
            continue;
        }
        std::vector<std::uint8_t> packet(9000);
        const auto size = ::recv(fd, packet.data(), packet.size(), 0);
        // Covers a failed recv() (-1) and anything shorter than the 12-byte DNS header, whose
        // flags are read below.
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
