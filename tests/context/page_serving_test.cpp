// The embedded table as the generator builds it from a small dist/ fixture, and the page requests served
// from it.
#include "context/page_serving.h"

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace test_fixture {
// Follows a page request through its three layers: the table decompresses an embedded file found
// by its exact path, serve_page turns a request into such a path by trying fallbacks, and
// content_type names the type from the content and the path. The first tests tie the table to the
// fixture folder on disk, so the later ones can use the table's own bytes as the expected body.
// Damage is tested on a private copy, because the fixture's span is read by the other tests too.
std::span<const context::EmbeddedFile> page_files();
}

namespace {

namespace fs = std::filesystem;

// Checks both directions: a file missing from the table fails its lookup, and an entry with no
// file behind it makes the final count differ.
TEST(EmbeddedTable, HoldsEveryFileOfTheFolderByteForByte) {
    const context::AssetTable table(test_fixture::page_files());
    std::size_t on_disk = 0;
    for (const auto& entry : fs::recursive_directory_iterator(FIXTURE_DIST)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        ++on_disk;
        // Table keys start with a slash and use forward slashes on each platform, so the relative
        // path is taken in its generic form: assets/mark.svg under the folder becomes
        // /assets/mark.svg.
        const std::string key = "/" + fs::relative(entry.path(), FIXTURE_DIST).generic_string();
        const auto body = table.get(key);
        ASSERT_TRUE(body) << key;
        EXPECT_EQ(*body, test_support::read_file(entry.path())) << key;
    }
    EXPECT_EQ(table.files().size(), on_disk) << "the table holds nothing but the folder's files";
    // Every entry is stored compressed (the text files shrink).
    for (const auto& file : table.files()) {
        EXPECT_FALSE(file.brotli.empty()) << file.path;
    }
    // A tiny file can grow when compressed, because the stream has some overhead; fewer than 8
    // extra bytes are accepted.
    EXPECT_LT(table.files().front().brotli.size(), table.files().front().size + 8);
}

// The table does no tidying: letter case, the leading slash, a trailing slash and a doubled slash
// all count. Making requests fit is the work of serve_page.
TEST(EmbeddedTable, LookupIsExact) {
    const context::AssetTable table(test_fixture::page_files());
    for (const auto* path : {"index.html", "/INDEX.HTML", "/index.htm", "/index.html/", "//index.html", ""}) {
        EXPECT_FALSE(table.get(path)) << path;
    }
    EXPECT_TRUE(table.get("/index.html"));
}

// A request loses its query, fragment and one trailing slash and is percent-decoded. The path is
// then tried as it stands, with .html added and with /index.html added, and the entry document is
// the last resort: /docs finds /docs.html, /about finds /about/index.html, and /settings/account
// ends at /index.html.
TEST(PageServing, AnswersPathsThroughTheFallbackChain) {
    const context::AssetTable table(test_fixture::page_files());
    struct Case {
        // The request as it comes in, the table path that should answer it, and the type of that
        // answer.
        std::string request, served, type;
    };
    const std::vector<Case> cases = {
        {"/", "/index.html", "text/html"},
        {"", "/index.html", "text/html"},
        {"/index.html", "/index.html", "text/html"},
        {"/index.html?x=1#top", "/index.html", "text/html"},
        {"/assets/index-T3st-a1.js", "/assets/index-T3st-a1.js", "text/javascript"},
        // One trailing slash goes; two leave a path that names no file.
        {"/assets/index-T3st-a1.js/", "/assets/index-T3st-a1.js", "text/javascript"},
        {"/assets/index-T3st-a1.js//", "/index.html", "text/html"},
        {"/assets/index%2DT3st%2Da1.js", "/assets/index-T3st-a1.js", "text/javascript"},
        {"/assets/index-Q9.css", "/assets/index-Q9.css", "text/css"},
        {"/assets/grotesk-500.woff2", "/assets/grotesk-500.woff2", "application/font-woff"},
        {"/assets/grotesk-500.woff", "/assets/grotesk-500.woff", "application/font-woff"},
        {"/assets/mark.svg", "/assets/mark.svg", "image/svg+xml"},
        {"/data/a%20b.json", "/data/a b.json", "application/json"},
        {"/docs", "/docs.html", "text/html"},
        {"/about", "/about/index.html", "text/html"},
        {"/about/", "/about/index.html", "text/html"},
        {"/settings/account", "/index.html", "text/html"},
        // A missing script is answered with the entry document, typed by its content.
        {"/assets/index-gone.js", "/index.html", "text/html"},
        {"/assets/../index.html", "/index.html", "text/html"},
    };
    for (const auto& c : cases) {
        const auto response = context::serve_page(table, c.request);
        ASSERT_TRUE(response) << c.request;
        // The response names the entry that answered, not the path asked for, which is how a
        // fallback can be told from a direct hit.
        EXPECT_EQ(response->path, c.served) << c.request;
        EXPECT_EQ(response->content_type, c.type) << c.request;
        EXPECT_EQ(response->body, *table.get(c.served)) << c.request;
    }
}

// An entry whose stream does not decode to its recorded size yields nothing, and serve_page then
// goes on down the chain as if the file were absent.
TEST(PageServing, CorruptStreamsCountAsMissing) {
    // A copy of the fixture table whose streams and sizes the test may damage.
    struct Copy {
        // Three parallel vectors: index i is the same file in each, so they must grow together.
        std::vector<std::vector<unsigned char>> streams;
        std::vector<std::size_t> sizes;
        std::vector<std::string_view> paths;

        // The path must be one of the copied ones; for an unknown path std::find returns the end,
        // and the index would lie one past the last stream.
        std::vector<unsigned char>& stream(std::string_view path) {
            return streams[static_cast<std::size_t>(std::find(paths.begin(), paths.end(), path) -
                                                    paths.begin())];
        }
        std::size_t& size(std::string_view path) {
            return sizes[static_cast<std::size_t>(std::find(paths.begin(), paths.end(), path) -
                                                  paths.begin())];
        }
        [[nodiscard]] std::vector<context::EmbeddedFile> files() const {
            std::vector<context::EmbeddedFile> out;
            for (std::size_t i = 0; i < paths.size(); ++i) {
                out.push_back({paths[i], streams[i], sizes[i]});
            }
            return out;
        }
    } copy;
    for (const auto& file : test_fixture::page_files()) {
        copy.streams.emplace_back(file.brotli.begin(), file.brotli.end());
        copy.sizes.push_back(file.size);
        copy.paths.push_back(file.path);
    }
    // A stream cut short, and a recorded size one too large. (Brotli carries no checksum: a flipped literal
    // byte may still decode, so only damage to the stream's structure or length is detectable.)
    auto& script = copy.stream("/assets/index-T3st-a1.js");
    // Without its last three bytes the stream breaks off before its end mark, so the decoder runs
    // out of input.
    script.resize(script.size() - 3);
    // Here the stream stays whole, but it yields one byte fewer than the entry claims.
    copy.size("/docs.html") += 1;

    // The list is kept in a variable for as long as the table built from it is in use.
    const auto damaged = copy.files();
    const context::AssetTable table(damaged);
    EXPECT_FALSE(table.get("/assets/index-T3st-a1.js"));
    EXPECT_FALSE(table.get("/docs.html"));
    EXPECT_TRUE(table.get("/assets/index-Q9.css"));
    EXPECT_EQ(context::serve_page(table, "/assets/index-T3st-a1.js")->path, "/index.html");
    // With /docs.html intact this request would stop there; the damaged entry sends it on to the
    // entry document.
    EXPECT_EQ(context::serve_page(table, "/docs")->path, "/index.html");

    // With the entry document broken too, nothing answers.
    auto& index = copy.stream("/index.html");
    index.resize(index.size() / 2);
    // The list has to be built again after the cut, since the earlier one was made with the longer
    // stream.
    const auto broken_files = copy.files();
    const context::AssetTable broken(broken_files);
    EXPECT_FALSE(context::serve_page(broken, "/nothing"));
    EXPECT_FALSE(context::serve_page(context::AssetTable{}, "/"));
}

// A known signature beats the extension, so a page sent under a script's name is still typed as
// HTML; leading blanks and a byte order mark are skipped first, but a tag in mid-text does not
// count. Without a signature the extension decides, whatever its letter case, and text/html is
// left for paths with no usable one.
TEST(ContentType, SignatureFirstThenExtension) {
    struct Case {
        std::string path, content, type;
    };
    // The RIFF case states its length of 16 because its size field contains zero bytes: a plain
    // literal would end after five characters, before the WEBP mark.
    const std::vector<Case> cases = {
        {"/a.js", "  \n<!DOCTYPE HTML><html>", "text/html"},
        {"/a.js", "\xEF\xBB\xBF<html>", "text/html"},
        {"/a.js", "let html = '<html>'", "text/javascript"},
        {"/a.mjs", "", "text/javascript"},
        {"/font.bin", "wOF2....", "application/font-woff"},
        {"/font.woff", "wOFFxxxx", "application/font-woff"},
        {"/x.png", std::string("\x89PNG\r\n\x1A\n....", 12), "image/png"},
        {"/x.jpg", "\xFF\xD8\xFF\xE0", "image/jpeg"},
        {"/x", "GIF89a", "image/gif"},
        {"/x.webp", std::string("RIFF\x10\x00\x00\x00WEBPVP8 ", 16), "image/webp"},
        // An .svg is never sniffed.
        {"/x.svg", "<html></html>", "image/svg+xml"},
        {"/a.CSS", "", "text/css"},
        {"/a.less", "", "text/css"},
        {"/a.sass", "", "text/css"},
        {"/a.styl", "", "text/css"},
        {"/a.csv", "a,b", "text/csv"},
        {"/favicon.ico", "", "image/vnd.microsoft.icon"},
        {"/a.json", "{}", "application/json"},
        {"/a.jsonld", "{}", "application/ld+json"},
        {"/a.mp4", "", "video/mp4"},
        {"/a.rtf", "", "application/rtf"},
        {"/a.txt", "hello", "text/plain"},
        {"/a.bin", "", "application/octet-stream"},
        {"/a.woff2", "not a font", "text/html"},
        {"/noextension", "plain", "text/html"},
        {"/dir.js/file", "plain", "text/html"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(context::content_type(c.path, c.content), c.type) << c.path;
    }
}

}  // namespace
