// Build step: turns every regular file under a dist/ folder into a C++ source holding one Brotli stream per
// file, keyed by "/" + its path relative to the folder. The table is derived from the folder alone, so a
// new build of the page with new hashed names needs no edit anywhere.
//
// Usage: lumenhaven_embed_dist DIST_DIR OUT.cpp NAMESPACE::FUNCTION
// A missing DIST_DIR gives an empty table. OUT.cpp is rewritten only when its text changes.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/encode.h>

namespace fs = std::filesystem;

namespace {

struct File {
    std::string path;  // "/assets/x.js"
    std::string bytes;
};

std::vector<File> collect(const fs::path& dist) {
    std::vector<File> files;
    if (!fs::is_directory(dist)) {
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            throw std::runtime_error("cannot read " + entry.path().string());
        }
        files.push_back({"/" + fs::relative(entry.path(), dist).generic_string(), std::move(bytes)});
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.path < b.path; });
    return files;
}

std::string compress(const std::string& bytes) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
    std::size_t size = out.size();
    if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                              reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                              reinterpret_cast<std::uint8_t*>(out.data())) != BROTLI_TRUE) {
        throw std::runtime_error("brotli compression failed");
    }
    out.resize(size);
    return out;
}

// A C++ string literal for any bytes: printable ASCII as is, everything else as a 3-digit octal escape.
std::string literal(const std::string& text) {
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\' || c == '?' || c < 0x20 || c >= 0x7F) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string generate(const std::vector<File>& files, const std::string& qualified_function) {
    const auto split = qualified_function.rfind("::");
    const std::string ns = split == std::string::npos ? "" : qualified_function.substr(0, split);
    const std::string function =
        split == std::string::npos ? qualified_function : qualified_function.substr(split + 2);

    std::ostringstream out;
    out << "// Generated from the page's build output by lumenhaven_embed_dist. Do not edit.\n"
        << "#include <span>\n\n#include \"context/assets.h\"\n\nnamespace {\n\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string compressed = compress(files[i].bytes);
        out << "constexpr unsigned char file_" << i << "[] = {";
        for (std::size_t b = 0; b < compressed.size(); ++b) {
            out << (b % 24 == 0 ? "\n    " : "")
                << static_cast<unsigned>(static_cast<unsigned char>(compressed[b])) << ',';
        }
        out << "\n};\n";
    }
    if (!files.empty()) {
        out << "\nconstexpr context::EmbeddedFile files[] = {\n";
        for (std::size_t i = 0; i < files.size(); ++i) {
            out << "    {" << literal(files[i].path) << ", file_" << i << ", " << files[i].bytes.size()
                << "},\n";
        }
        out << "};\n";
    }
    out << "\n}  // namespace\n\n";
    if (!ns.empty()) {
        out << "namespace " << ns << " {\n\n";
    }
    out << "std::span<const context::EmbeddedFile> " << function << "() { return "
        << (files.empty() ? "{}" : "files") << "; }\n";
    if (!ns.empty()) {
        out << "\n}  // namespace " << ns << "\n";
    }
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: " << argv[0] << " DIST_DIR OUT.cpp NAMESPACE::FUNCTION\n";
        return 2;
    }
    try {
        const auto files = collect(argv[1]);
        const std::string text = generate(files, argv[3]);
        const fs::path out_path(argv[2]);
        std::ifstream existing(out_path, std::ios::binary);
        const std::string old((std::istreambuf_iterator<char>(existing)), std::istreambuf_iterator<char>());
        if (old == text) {
            return 0;
        }
        const fs::path temp = out_path.string() + ".tmp";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out << text;
            if (!out.flush()) {
                throw std::runtime_error("cannot write " + temp.string());
            }
        }
        fs::rename(temp, out_path);
        std::cout << "embedded " << files.size() << " files from " << argv[1] << "\n";
    } catch (const std::exception& error) {
        std::cerr << "lumenhaven_embed_dist: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
