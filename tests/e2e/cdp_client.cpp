/*
 * Turns asynchronous WebSocket operations into blocking calls that return a success flag, and
 * builds page input, script evaluation and event capture on them. A caller first gets a debugger
 * URL from find_page_target, then connects, and only then sends commands. The other protocol
 * methods go through call, which writes one numbered request and reads until the answer with that
 * number arrives. Events read on the way go into a list shared with pump, so a test can look at
 * them later. The client drives its own io_context, so network work advances only while one of its
 * methods is running.
 */
#include "cdp_client.h"

#include <cctype>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <curl/curl.h>

namespace e2e {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

// curl may deliver the body in several pieces, so each is appended. Returning fewer bytes than
// were given would make curl abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

}  // namespace

std::optional<std::string> find_page_target(std::uint16_t port, const std::string& url_prefix) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        return std::nullopt;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/json/list";
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // The asterisk turns proxies off for every host, including those set in the environment, which
    // could not reach this machine's loopback port.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode done = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    // Without CURLOPT_FAILONERROR an HTTP error status still counts as CURLE_OK, so this catches
    // transport failures only. An error page is stopped by the array check below.
    if (done != CURLE_OK) {
        return std::nullopt;
    }
    // With exceptions off, malformed text gives a discarded value, which is not an array and so
    // ends as "no target".
    const auto targets = nlohmann::json::parse(body, nullptr, false);
    if (!targets.is_array()) {
        return std::nullopt;
    }
    for (const auto& target : targets) {
        if (target.value("type", "") == "page" && target.value("url", "").starts_with(url_prefix) &&
            target.contains("webSocketDebuggerUrl")) {
            return target["webSocketDebuggerUrl"].get<std::string>();
        }
    }
    return std::nullopt;
}

// Hidden from the header so that users of the client do not include Asio and Beast.
struct CdpClient::Impl {
    asio::io_context io;
    // Declared after io because it is built on it and must be destroyed before it.
    beast::websocket::stream<tcp::socket> ws{io};
    // Starts at 1 because call reads a missing id as 0, so an event can never match a request.
    int next_id = 1;
    std::vector<nlohmann::json> events;

    // Keeps an event the page sent; answers and unknown messages are dropped.
    void keep(nlohmann::json message) {
        if (message.is_object() && message.contains("method") && !message.contains("id")) {
            events.push_back(std::move(message));
        }
    }

    // Runs one asynchronous operation to its end or until `limit`; a late operation is cancelled.
    template <class Start>
    bool run(Start start, std::chrono::milliseconds limit) {
        bool done = false;
        beast::error_code result;
        start([&](beast::error_code error) {
            result = error;
            done = true;
        });
        // An io_context that has run out of work stays stopped, and without the restart the next
        // run would return at once.
        io.restart();
        io.run_for(limit);
        if (!done) {
            beast::error_code ignored;
            // Cancelling only asks the operation to finish. The handler refers to locals here and
            // to the caller's buffers, so the run below lets it complete before they go out of
            // scope.
            ws.next_layer().cancel(ignored);
            io.restart();
            io.run();
            return false;
        }
        return !result;
    }
};

CdpClient::CdpClient() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because unique_ptr must see the whole type to delete it.
CdpClient::~CdpClient() = default;

bool CdpClient::connect(const std::string& websocket_url, std::chrono::milliseconds limit) {
    // ws://127.0.0.1:PORT/devtools/page/ID
    constexpr std::string_view kScheme = "ws://";
    if (!websocket_url.starts_with(kScheme)) {
        return false;
    }
    const auto slash = websocket_url.find('/', kScheme.size());
    const std::string authority = websocket_url.substr(kScheme.size(), slash - kScheme.size());
    const std::string path = slash == std::string::npos ? "/" : websocket_url.substr(slash);
    const auto colon = authority.rfind(':');
    const std::string host = authority.substr(0, colon);
    if (host != "127.0.0.1") {
        return false;  // loopback only
    }
    const tcp::endpoint endpoint(asio::ip::make_address(host),
                                 static_cast<std::uint16_t>(std::stoi(authority.substr(colon + 1))));
    Impl& s = *impl_;
    if (!s.run([&](auto done) { s.ws.next_layer().async_connect(endpoint, done); }, limit)) {
        return false;
    }
    // A screenshot arrives as a single base64 message, and a message over this limit fails the
    // read. Beast's default is lower.
    s.ws.read_message_max(64 * 1024 * 1024);
    return s.run([&](auto done) { s.ws.async_handshake(authority, path, done); }, limit);
}

// The limit covers the write and the wait for the answer separately, so a call can take about
// twice as long as `limit`.
CdpClient::Evaluated CdpClient::call(const std::string& method, const nlohmann::json& params,
                                     std::chrono::milliseconds limit) {
    Impl& s = *impl_;
    const int id = s.next_id++;
    const nlohmann::json request = {{"id", id}, {"method", method}, {"params", params}};
    const std::string text = request.dump();
    s.ws.text(true);
    if (!s.run(
            [&](auto done) {
                // Beast's handler also takes a byte count, which is dropped to fit run. The buffer
                // only points into text, which lives until run has returned.
                s.ws.async_write(asio::buffer(text), [done](auto error, std::size_t) { done(error); });
            },
            limit)) {
        return {false, "write failed"};
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Events and answers to other ids may come first; they are skipped.
    while (std::chrono::steady_clock::now() < deadline) {
        // A fresh buffer for each read keeps one message's bytes from being parsed together with
        // the next.
        beast::flat_buffer buffer;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (!s.run(
                [&](auto done) { s.ws.async_read(buffer, [done](auto error, std::size_t) { done(error); }); },
                left)) {
            return {false, "read failed or timed out"};
        }
        auto message = nlohmann::json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
        if (!message.is_object() || message.value("id", 0) != id) {
            s.keep(std::move(message));
            continue;
        }
        if (message.contains("error")) {
            return {false, message["error"]};
        }
        return {true, std::move(message["result"])};
    }
    return {false, "timed out"};
}

CdpClient::Evaluated CdpClient::evaluate(const std::string& expression, std::chrono::milliseconds limit) {
    const nlohmann::json params = {
        {"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}};
    auto answer = call("Runtime.evaluate", params, limit);
    if (!answer.ok) {
        return answer;
    }
    const auto& result = answer.value;
    // A script that throws is still a successful protocol call, so the failure has to be found
    // inside the result.
    if (result.contains("exceptionDetails")) {
        const auto& details = result["exceptionDetails"];
        if (details.contains("exception") && details["exception"].contains("value")) {
            return {false, details["exception"]["value"]};
        }
        return {false, details.value("text", std::string("exception"))};
    }
    const auto& value = result["result"];
    // An expression that gives undefined has no "value" field, and comes back as ok with a null.
    return {true, value.contains("value") ? value["value"] : nlohmann::json()};
}

// The list is never emptied, and later calls append to it, which can invalidate iterators and
// element references.
const std::vector<nlohmann::json>& CdpClient::events() const {
    return impl_->events;
}

// Ends at the first failed read, whether from the time running out or the connection closing, and
// does not tell which.
void CdpClient::pump(std::chrono::milliseconds limit) {
    Impl& s = *impl_;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        beast::flat_buffer buffer;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (!s.run(
                [&](auto done) { s.ws.async_read(buffer, [done](auto error, std::size_t) { done(error); }); },
                left)) {
            return;
        }
        s.keep(nlohmann::json::parse(beast::buffers_to_string(buffer.data()), nullptr, false));
    }
}

// Each command gets the full limit, and the first failure stops the rest. Events that arrive
// between the answers are kept by call.
bool CdpClient::enable_events(std::chrono::milliseconds limit) {
    return call("Runtime.enable", nlohmann::json::object(), limit).ok &&
           call("Page.enable", nlohmann::json::object(), limit).ok &&
           call("Network.enable", nlohmann::json::object(), limit).ok;
}

namespace {

// Standard base64, as the protocol sends binary data; stops at padding.
std::string decode_base64(std::string_view text) {
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (const char c : text) {
        int value = -1;
        if (c >= 'A' && c <= 'Z') {
            value = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            value = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            value = c - '0' + 52;
        } else if (c == '+') {
            value = 62;
        } else if (c == '/') {
            value = 63;
        } else if (c == '=') {
            break;
        } else {
            continue;
        }
        // Six bits enter per character and a byte leaves once eight are waiting. For "TW", 19 and
        // 22 give 1238; shifted right by 4 that is 77, "M", and four bits wait for the next
        // character. Older bits above the byte are masked off.
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    // Fewer than eight bits left over are padding and are dropped: "TQ==" gives just "M".
    return out;
}

// Pairs a DOM `key` value with its physical `code` and Windows virtual key code. The first two can
// differ, as for the space bar.
struct KeyCode {
    std::string_view key;
    std::string_view code;
    int key_code;
};

// The keys the tests press that have no text of their own.
constexpr KeyCode kNamedKeys[] = {
    {"Enter", "Enter", 13},
    {"Escape", "Escape", 27},
    {"Tab", "Tab", 9},
    {"ArrowUp", "ArrowUp", 38},
    {"ArrowDown", "ArrowDown", 40},
    {"ArrowLeft", "ArrowLeft", 37},
    {"ArrowRight", "ArrowRight", 39},
    {"Backspace", "Backspace", 8},
    {"F11", "F11", 122},
    {"Home", "Home", 36},
    {"End", "End", 35},
    {" ", "Space", 32},
};

}  // namespace

bool CdpClient::press_key(const std::string& key, std::chrono::milliseconds limit) {
    nlohmann::json down = {{"type", "keyDown"}, {"key", key}};
    nlohmann::json up = {{"type", "keyUp"}, {"key", key}};
    bool named = false;
    for (const auto& known : kNamedKeys) {
        if (known.key == key) {
            for (auto* event : {&down, &up}) {
                (*event)["code"] = known.code;
                (*event)["windowsVirtualKeyCode"] = known.key_code;
            }
            named = true;
        }
    }
    if (!named && key.size() == 1) {
        // A printable key: its character is typed, and its code is that of the letter or digit.
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
        // For letters and digits the uppercase character equals the virtual key code: "m" gives
        // "KeyM" and 77, "7" gives "Digit7" and 55. The text sent below keeps the caller's case.
        const bool letter = upper >= 'A' && upper <= 'Z';
        for (auto* event : {&down, &up}) {
            (*event)["code"] = letter ? std::string("Key") + upper : std::string("Digit") + key;
            (*event)["windowsVirtualKeyCode"] = static_cast<int>(upper);
        }
        down["text"] = key;
    } else if (key == "Enter") {
        // Enter is in the table but also needs a carriage return as text, so that the page gets a
        // key press and not only a key down.
        down["text"] = "\r";
    }
    return call("Input.dispatchKeyEvent", down, limit).ok && call("Input.dispatchKeyEvent", up, limit).ok;
}

// The pointer moves first so the page sees it arrive, then press and release at the same point
// make one click.
bool CdpClient::click_at(double x, double y, std::chrono::milliseconds limit) {
    const nlohmann::json move = {{"type", "mouseMoved"}, {"x", x}, {"y", y}};
    nlohmann::json press = {
        {"type", "mousePressed"}, {"x", x}, {"y", y}, {"button", "left"}, {"clickCount", 1}};
    nlohmann::json release = press;
    release["type"] = "mouseReleased";
    return call("Input.dispatchMouseEvent", move, limit).ok &&
           call("Input.dispatchMouseEvent", press, limit).ok &&
           call("Input.dispatchMouseEvent", release, limit).ok;
}

// Inserts the whole string at once, without key down or key up events; use press_key where the
// page listens for keys.
bool CdpClient::insert_text(const std::string& text, std::chrono::milliseconds limit) {
    return call("Input.insertText", {{"text", text}}, limit).ok;
}

bool CdpClient::add_script_on_new_document(const std::string& source, std::chrono::milliseconds limit) {
    // The engine runs added scripts only while the Page domain is on.
    return call("Page.enable", nlohmann::json::object(), limit).ok &&
           call("Page.addScriptToEvaluateOnNewDocument", {{"source", source}}, limit).ok;
}

// The answer carries the image as base64 in "data"; a missing field decodes to an empty string,
// the same as a failed call.
std::string CdpClient::screenshot(std::chrono::milliseconds limit) {
    const auto shot = call("Page.captureScreenshot", {{"format", "png"}}, limit);
    if (!shot.ok) {
        return {};
    }
    return decode_base64(shot.value.value("data", std::string()));
}

}  // namespace e2e
