/*
 * Flattens a machine report into one byte string and hashes that to 64 bits. The text fields go in
 * first, then fixed-width numbers for each game, and the hash feeds the string through a four-word
 * state in blocks of eight bytes. The order of the games changes the result, so a report must list
 * them in a fixed order to be recognised again.
 */
#include "play_sync/fingerprint.h"

#include <array>
#include <cstring>

namespace play_sync {

namespace {

// `b` must be 1 to 63: with 0 the right shift would be by 64, which is undefined.
constexpr std::uint64_t rotl(std::uint64_t x, int b) {
    return (x << b) | (x >> (64 - b));
}

struct State {
    std::uint64_t v0 = 0x736f6d6570736575ULL;
    std::uint64_t v1 = 0x646f72616e646f6dULL;
    std::uint64_t v2 = 0x6c7967656e657261ULL;
    std::uint64_t v3 = 0x7465646279746573ULL;

    void round() {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    }
    void compress(std::uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }
};

std::uint64_t load_le(const unsigned char* p, std::size_t n) {
    std::uint64_t out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        out |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    }
    return out;
}

void append_le(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

}  // namespace

std::uint64_t siphash13_zero_key(std::string_view bytes) {
    // With a zero key the key words leave the initial constants unchanged.
    State s;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t full = bytes.size() / 8 * 8;
    for (std::size_t i = 0; i < full; i += 8) {
        s.compress(load_le(data + i, 8));
    }
    // The last block holds the 0 to 7 leftover bytes at the bottom and the length modulo 256 in
    // the top byte. For 11 bytes that is three data bytes and 11 << 56.
    const std::uint64_t last =
        load_le(data + full, bytes.size() - full) | (static_cast<std::uint64_t>(bytes.size() & 0xFF) << 56);
    s.compress(last);
    s.v2 ^= 0xFF;
    for (int i = 0; i < 3; ++i) {
        s.round();
    }
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::uint64_t fingerprint(const morvaine_api::MachineReport& report) {
    std::string stream;
    // The byte 0xFF never occurs in UTF-8 text, so as an end mark it keeps "ab", "c" apart from
    // "a", "bc".
    for (const std::string* field : {&report.machine_name, &report.platform, &report.app_version}) {
        stream.append(*field);
        stream.push_back(static_cast<char>(0xFF));
    }
    for (const auto& game : report.games) {
        append_le(stream, game.app_id, 4);
        append_le(stream, static_cast<std::uint64_t>(game.last_played), 8);
    }
    return siphash13_zero_key(stream);
}

}  // namespace play_sync
