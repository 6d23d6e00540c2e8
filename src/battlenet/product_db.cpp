#include "battlenet/product_db.h"

#include <optional>

#include "battlenet/agent_file.h"
#include "runtime/text/unicode.h"

namespace battlenet {

namespace {

enum WireType : std::uint64_t { varint = 0, fixed64 = 1, length_delimited = 2, fixed32 = 5 };

struct Field {
    std::uint64_t number = 0;
    std::uint64_t type = 0;
    std::uint64_t value = 0;  // wire type 0
    std::string_view bytes;   // wire type 2
};

// A walk over one message's fields. Any read that fails leaves the reader unusable; the caller keeps what
// it decoded so far.
class Reader {
  public:
    explicit Reader(std::string_view data) : data_(data) {}

    [[nodiscard]] bool at_end() const { return pos_ >= data_.size(); }

    // Up to ten bytes; bits past the 64th are dropped, an eleventh byte is a failure.
    [[nodiscard]] std::optional<std::uint64_t> read_varint() {
        std::uint64_t value = 0;
        for (unsigned i = 0; i < 10; ++i) {
            if (at_end()) {
                return std::nullopt;
            }
            const auto byte = static_cast<std::uint8_t>(data_[pos_++]);
            const unsigned shift = 7 * i;
            if (shift < 64) {
                value |= static_cast<std::uint64_t>(byte & 0x7fU) << shift;
            }
            if ((byte & 0x80U) == 0) {
                return value;
            }
        }
        return std::nullopt;
    }

    // The next field; none at a failure (bad varint, a length or skip past the end, wire types 3, 4, 6, 7).
    [[nodiscard]] std::optional<Field> next() {
        const auto tag = read_varint();
        if (!tag) {
            return std::nullopt;
        }
        Field field;
        field.number = *tag >> 3;
        field.type = *tag & 7U;
        switch (field.type) {
            case varint: {
                const auto value = read_varint();
                if (!value) {
                    return std::nullopt;
                }
                field.value = *value;
                return field;
            }
            case length_delimited: {
                const auto length = read_varint();
                // Compared with what remains, so a huge length cannot wrap the position.
                if (!length || *length > remaining()) {
                    return std::nullopt;
                }
                field.bytes = data_.substr(pos_, static_cast<std::size_t>(*length));
                pos_ += static_cast<std::size_t>(*length);
                return field;
            }
            case fixed64:
                return skip(8) ? std::optional(field) : std::nullopt;
            case fixed32:
                return skip(4) ? std::optional(field) : std::nullopt;
            default:
                return std::nullopt;
        }
    }

  private:
    [[nodiscard]] std::uint64_t remaining() const { return data_.size() - pos_; }

    bool skip(std::uint64_t count) {
        if (count > remaining()) {
            return false;
        }
        pos_ += static_cast<std::size_t>(count);
        return true;
    }

    std::string_view data_;
    std::size_t pos_ = 0;
};

bool is_bytes(const Field& field, std::uint64_t number) {
    return field.number == number && field.type == length_delimited;
}

bool is_varint(const Field& field, std::uint64_t number) {
    return field.number == number && field.type == varint;
}

std::string text(const Field& field) {
    return runtime::unicode::decode_lossy(field.bytes);
}

// Hands each field of one message to `on_field`, in order. A field that cannot be read ends the message: the
// fields before it are kept.
template <class OnField>
void for_each_field(std::string_view bytes, OnField on_field) {
    Reader reader(bytes);
    while (!reader.at_end()) {
        const auto field = reader.next();
        if (!field) {
            return;
        }
        on_field(*field);
    }
}

struct Settings {
    std::string install_path;
    std::string region;
    std::string subfolder;
};

struct BaseState {
    bool installed = false;
    std::string version;
    std::string build_config;
    std::uint64_t last_played_ms = 0;
};

// Each level decodes into a fresh record, so a repeated submessage replaces the earlier one whole.
Settings decode_settings(std::string_view bytes) {
    Settings settings;
    for_each_field(bytes, [&](const Field& field) {
        if (is_bytes(field, 1)) {
            settings.install_path = text(field);
        } else if (is_bytes(field, 2)) {
            settings.region = text(field);
        } else if (is_bytes(field, 13)) {
            settings.subfolder = text(field);
        }
    });
    return settings;
}

BaseState decode_base_state(std::string_view bytes) {
    BaseState state;
    for_each_field(bytes, [&](const Field& field) {
        if (is_varint(field, 1)) {
            state.installed = field.value != 0;
        } else if (is_bytes(field, 7)) {
            state.version = text(field);
        } else if (is_bytes(field, 12)) {
            state.build_config = text(field);
        } else if (is_varint(field, 21)) {
            state.last_played_ms = field.value;
        }
    });
    return state;
}

// The cached product state holds only the base state that matters here.
BaseState decode_cached_state(std::string_view bytes) {
    BaseState state;
    for_each_field(bytes, [&](const Field& field) {
        if (is_bytes(field, 1)) {
            state = decode_base_state(field.bytes);
        }
    });
    return state;
}

ProductInstall decode_install(std::string_view bytes) {
    ProductInstall install;
    for_each_field(bytes, [&](const Field& field) {
        if (is_bytes(field, 1)) {
            install.uid = text(field);
        } else if (is_bytes(field, 2)) {
            install.product_code = text(field);
        } else if (is_bytes(field, 3)) {
            auto settings = decode_settings(field.bytes);
            install.install_path = std::move(settings.install_path);
            install.region = std::move(settings.region);
            install.subfolder = std::move(settings.subfolder);
        } else if (is_bytes(field, 4)) {
            auto state = decode_cached_state(field.bytes);
            install.installed = state.installed;
            install.version = std::move(state.version);
            install.build_config = std::move(state.build_config);
            install.last_played_ms = state.last_played_ms;
        }
    });
    return install;
}

}  // namespace

std::vector<ProductInstall> decode_product_db(std::string_view bytes) {
    std::vector<ProductInstall> installs;
    // At the top level a failure ends the file: an install cut off by the end is not kept.
    for_each_field(bytes, [&](const Field& field) {
        if (is_bytes(field, 1)) {
            installs.push_back(decode_install(field.bytes));
        }
    });
    return installs;
}

std::vector<ProductInstall> read_product_db(const std::filesystem::path& agent_dir) {
    const auto bytes = read_agent_file(agent_dir / "product.db");
    if (!bytes) {
        return {};
    }
    return decode_product_db(*bytes);
}

}  // namespace battlenet
