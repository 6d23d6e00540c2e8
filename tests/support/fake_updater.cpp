/*
 * Puts update manifests and artifacts on a local HTTP server, and loads and encodes the fixtures
 * that go into them. A full release passes through the same manifest route as a raw manifest text.
 * Both routes hold their own copy of the reply, so repeated requests get the same answer.
 */
#include "support/fake_updater.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace test_support {

std::filesystem::path updater_fixtures() {
    return std::filesystem::path(UPDATER_FIXTURES);
}

// A file that cannot be opened gives an empty string, not an error. Binary mode keeps the bytes as
// they are.
std::string updater_fixture(std::string_view name) {
    std::ifstream file(updater_fixtures() / name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string base64_of(std::string_view bytes) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts keep bytes from 0x80 up from being sign-extended over their neighbours. Three
        // bytes make 24 bits, read as four groups of six: "Man" becomes "TWFu".
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) {
            out.push_back(kAlphabet[(v >> shift) & 63]);
        }
    }
    // One or two bytes left over are filled up with zero bits and padded to four characters: "Ma"
    // becomes "TWE=" and "M" becomes "TQ==".
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) {
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

void FakeUpdater::publish(const Release& release, std::string artifact, FakeResponse shape) {
    const std::string artifact_path = "/artifacts/" + release.artifact_name;
    nlohmann::ordered_json manifest;
    manifest["version"] = release.version;
    manifest["notes"] = release.notes;
    manifest["pub_date"] = release.pub_date;
    // The URL points back at this server, so the artifact is fetched from the route registered
    // below.
    manifest["platforms"][release.platform]["url"] = server_.url(artifact_path);
    manifest["platforms"][release.platform]["signature"] = base64_of(release.signature_file);
    publish_manifest(200, manifest.dump());
    shape.body = std::move(artifact);
    server_.route("GET", artifact_path, [shape](const RecordedRequest&) { return shape; });
}

void FakeUpdater::publish_manifest(unsigned status, std::string text) {
    FakeResponse reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = std::move(text);
    server_.route("GET", std::string(kManifestPath), [reply](const RecordedRequest&) { return reply; });
}

}  // namespace test_support
