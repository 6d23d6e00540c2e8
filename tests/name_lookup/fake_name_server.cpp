/*
 * Answers DNS queries over UDP from one background thread, at a delay that can change while it
 * runs. The thread polls the socket, parses and counts each query, then drops it or queues a
 * finished reply with a due time; once that has come, the reply is sent and counted. Callers and
 * thread share the delay, the counters and the stop flag under one mutex. The address table is
 * filled before the thread starts and only read afterwards. The destructor sets the flag, wakes
 * the poll and joins before it closes anything.
 */
#include "fake_name_server.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test_support {

namespace {

using Clock = std::chrono::steady_clock;

// The header is six 16-bit fields: id, flags and four record counts.
constexpr std::size_t kHeaderSize = 12;
constexpr std::uint16_t kTypeA = 1;
constexpr std::uint8_t kNoSuchName = 3;

struct Question {
    std::string name;     // lower case, dotted
    std::size_t end = 0;  // offset just past QTYPE and QCLASS
    std::uint16_t type = 0;
};

// DNS numbers come high byte first: 0x01 0x02 reads as 258. The caller has to make sure that at +
// 1 is still inside the bytes.
std::uint16_t read16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

void put16(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value & 0xff));
}

// The first question of a query; nullopt for anything this server does not understand.
std::optional<Question> parse_question(const std::vector<std::uint8_t>& query) {
    // Offset 4 holds the number of questions. The size is tested first, so the read stays in
    // range.
    if (query.size() < kHeaderSize || read16(query, 4) < 1) {
        return std::nullopt;
    }
    Question question;
    std::size_t at = kHeaderSize;
    while (at < query.size() && query[at] != 0) {
        const std::size_t length = query[at];
        // A label has at most 63 bytes; larger values mark compression pointers or other forms,
        // which are not followed here. The second test keeps the label inside the query.
        if (length > 63 || at + 1 + length > query.size()) {
            return std::nullopt;
        }
        if (!question.name.empty()) {
            question.name += '.';
        }
        for (std::size_t i = 0; i < length; ++i) {
            const auto c = static_cast<char>(query[at + 1 + i]);
            // DNS names ignore case, so folding them lets one table entry and one counter serve
            // every spelling.
            question.name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        at += 1 + length;
    }
    // Five bytes must remain: the closing zero, two of type and two of class. A query that ran out
    // before its zero byte fails here too.
    if (at + 5 > query.size()) {
        return std::nullopt;
    }
    question.type = read16(query, at + 1);
    question.end = at + 5;
    return question;
}

// The reply to `query`: its question, and the address when the name has one and an A record was asked
// for; "no data" for other types of a known name; "no such name" for an unknown one.
std::vector<std::uint8_t> make_reply(const std::vector<std::uint8_t>& query, const Question& question,
                                     const std::optional<in_addr>& address) {
    const bool answered = address && question.type == kTypeA;
    std::vector<std::uint8_t> reply(query.begin(), query.begin() + 2);               // the id
    // The result code sits in the lowest four bits: 0x8180 for a known name of any type, 0x8183
    // for an unknown one.
    put16(reply, static_cast<std::uint16_t>(0x8180 | (address ? 0 : kNoSuchName)));  // reply, RD, RA
    put16(reply, 1);
    put16(reply, answered ? 1 : 0);
    put16(reply, 0);
    put16(reply, 0);
    // Copying stops at the end of the first question, so extra records in the query are left out,
    // in line with the counts just written.
    reply.insert(reply.end(), query.begin() + kHeaderSize, query.begin() + static_cast<long>(question.end));
    if (answered) {
        // The two top bits mark a pointer and the rest is an offset: 0xc000 plus 12, where the
        // question starts.
        put16(reply, 0xc00c);  // the name of the question
        put16(reply, kTypeA);
        put16(reply, 1);  // IN
        // The TTL is 32 bits wide, so it takes two writes, this zero being the upper half.
        put16(reply, 0);
        put16(reply, 60);  // TTL
        put16(reply, 4);
        // s_addr is already in network byte order, so its bytes are copied as they lie.
        const auto* octets = reinterpret_cast<const std::uint8_t*>(&address->s_addr);
        reply.insert(reply.end(), octets, octets + 4);
    }
    return reply;
}

}  // namespace

struct FakeNameServer::Impl {
    struct Pending {
        Clock::time_point due;
        std::vector<std::uint8_t> reply;
        sockaddr_in peer{};
        std::string name;
    };

    std::map<std::string, in_addr> addresses;
    int socket = -1;
    int wake = -1;

    // Guards the four fields below it; pending and addresses need no lock.
    mutable std::mutex mutex;
    std::optional<std::chrono::milliseconds> delay;
    std::map<std::string, std::size_t> queries;
    std::map<std::string, std::size_t> answers;
    bool stopping = false;

    std::vector<Pending> pending;  // the server's thread only
    std::thread thread;

    void run() {
        for (;;) {
            // The longest wait, which also bounds how late a stop is noticed if the wake-up could
            // not be written.
            int wait_ms = 1000;
            if (!pending.empty()) {
                const auto first =
                    std::min_element(pending.begin(), pending.end(),
                                     [](const auto& a, const auto& b) { return a.due < b.due; });
                // Rounded up, because 0.4 ms cut down to 0 would make the loop spin until the
                // reply is due. An overdue reply gives a negative number, which poll would take as
                // no limit, hence the clamp to 0.
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(first->due - Clock::now());
                wait_ms = static_cast<int>(std::clamp<long long>(left.count(), 0, 1000));
            }
            std::array<pollfd, 2> fds{{{socket, POLLIN, 0}, {wake, POLLIN, 0}}};
            ::poll(fds.data(), fds.size(), wait_ms);
            {
                const std::lock_guard lock(mutex);
                if (stopping) {
                    return;
                }
            }
            if ((fds[0].revents & POLLIN) != 0) {
                receive();
            }
            send_due();
        }
    }

    void receive() {
        std::vector<std::uint8_t> query(4096);
        sockaddr_in peer{};
        socklen_t peer_size = sizeof(peer);
        // MSG_DONTWAIT keeps the thread from hanging here if the datagram that poll announced is
        // gone by now.
        const ssize_t got = ::recvfrom(socket, query.data(), query.size(), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&peer), &peer_size);
        if (got <= 0) {
            return;
        }
        query.resize(static_cast<std::size_t>(got));
        const auto question = parse_question(query);
        if (!question) {
            return;
        }
        std::optional<std::chrono::milliseconds> answer_in;
        {
            const std::lock_guard lock(mutex);
            // Counted before the delay is looked at, so dropped queries show up as well; a test
            // can wait on this to know that a lookup has begun.
            ++queries[question->name];
            answer_in = delay;
        }
        if (!answer_in) {
            return;
        }
        const auto known = addresses.find(question->name);
        std::optional<in_addr> address;
        if (known != addresses.end()) {
            address = known->second;
        }
        // The reply is complete already and its time fixed, so a later change of the delay does
        // not touch it. With a delay of 0 it goes out in the same pass of the loop.
        pending.push_back(
            Pending{Clock::now() + *answer_in, make_reply(query, *question, address), peer, question->name});
    }

    void send_due() {
        const auto now = Clock::now();
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->due > now) {
                ++it;
                continue;
            }
            ::sendto(socket, it->reply.data(), it->reply.size(), 0,
                     reinterpret_cast<const sockaddr*>(&it->peer), sizeof(it->peer));
            {
                const std::lock_guard lock(mutex);
                ++answers[it->name];
            }
            // erase returns the next element, so the iterator is not advanced a second time.
            it = pending.erase(it);
        }
    }
};

FakeNameServer::FakeNameServer(const std::map<std::string, std::string>& addresses)
    : impl_(std::make_unique<Impl>()) {
    for (const auto& [name, text] : addresses) {
        in_addr address{};
        // An entry whose text is no dotted IPv4 address is left out, and its name is then answered
        // as unknown.
        if (::inet_pton(AF_INET, text.c_str(), &address) == 1) {
            impl_->addresses.emplace(name, address);
        }
    }
    impl_->socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(53);
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (impl_->socket < 0 ||
        ::bind(impl_->socket, reinterpret_cast<const sockaddr*>(&where), sizeof(where)) != 0) {
        if (impl_->socket >= 0) {
            ::close(impl_->socket);
        }
        // Back to -1 so that listening() says no and the destructor does not close the descriptor
        // again. No thread has been started at this point.
        impl_->socket = -1;
        return;
    }
    impl_->wake = ::eventfd(0, EFD_CLOEXEC);
    // Started last, when all that it reads is set. It holds the Impl pointer, which stays valid
    // until the destructor has joined.
    impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
}

FakeNameServer::~FakeNameServer() {
    if (impl_->thread.joinable()) {
        {
            const std::lock_guard lock(impl_->mutex);
            // The flag is set before the wake-up is written, so the thread finds it set when that
            // write ends its poll.
            impl_->stopping = true;
        }
        const std::uint64_t one = 1;
        if (::write(impl_->wake, &one, sizeof(one)) < 0) {
            // The thread still sees the stop within its longest wait.
        }
        // The descriptors may be closed only after this, since the thread uses them until it
        // returns.
        impl_->thread.join();
    }
    if (impl_->socket >= 0) {
        ::close(impl_->socket);
    }
    if (impl_->wake >= 0) {
        ::close(impl_->wake);
    }
}

bool FakeNameServer::listening() const {
    return impl_->socket >= 0;
}

void FakeNameServer::answer_after(std::optional<std::chrono::milliseconds> delay) {
    const std::lock_guard lock(impl_->mutex);
    impl_->delay = delay;
}

std::size_t FakeNameServer::queries(const std::string& name) const {
    const std::lock_guard lock(impl_->mutex);
    // Uses find because operator[] would add an entry for a name that was never asked.
    const auto found = impl_->queries.find(name);
    return found == impl_->queries.end() ? 0 : found->second;
}

std::size_t FakeNameServer::answers(const std::string& name) const {
    const std::lock_guard lock(impl_->mutex);
    const auto found = impl_->answers.find(name);
    return found == impl_->answers.end() ? 0 : found->second;
}

}  // namespace test_support
