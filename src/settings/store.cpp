/*
 * Reads and writes the settings table and converts its text into typed values. A typed reader goes
 * through read_row, which finds the key's row, fetches the raw text with get and lets decode pick
 * the value or the default. load takes another path: it fetches the texts of the whole record in
 * one query, then decodes them row by row into a Settings. Writing goes through set alone, which
 * applies no rule, so the readers must cope with whatever text they find.
 */
#include "settings/store.h"

#include <map>

#include "db/rows.h"
#include "platform/host_name.h"
#include "settings/rules.h"

namespace settings {

namespace {

// The value of a key from its row (find_row), the row's default when unstored or malformed; the key must
// have a row whose value is a T.
template <class T>
std::expected<T, SettingsError> read_row(db::Db& db, std::string_view key) {
    const SettingRow* row = find_row(key);
    auto stored = get(db, key);
    if (!stored) {
        return std::unexpected(std::move(stored.error()));
    }
    // T must be exactly the type decode yields for the row's kind, or std::get throws
    // std::bad_variant_access. A choice gives std::string, for example, but a machine name gives
    // std::optional<std::string>.
    return std::get<T>(decode(*row, *stored));
}

}  // namespace

std::expected<std::optional<std::string>, SettingsError> get(db::Db& db, std::string_view key) {
    return db.with([&](db::Connection& c) {
        return db::read_by_key(c, "SELECT value FROM settings WHERE key = ?", key,
                               [](const db::Statement& row) { return row.text(0); });
    });
}

std::expected<void, SettingsError> set(db::Db& db, std::string_view key, std::string_view value,
                                       std::int64_t updated_at) {
    // The conflict clause makes this an insert or an update: a second write of the same key
    // replaces its value and time stamp in place and adds no row. It depends on key being unique
    // in the table.
    return db.write([&](db::Connection& c) -> std::expected<void, SettingsError> {
        return db::run_once(
            c,
            "INSERT INTO settings (key, value, updated_at) VALUES (?, ?, ?) ON CONFLICT(key) DO "
            "UPDATE SET value = excluded.value, updated_at = excluded.updated_at",
            key, value, updated_at);
    });
}

std::expected<bool, SettingsError> get_bool(db::Db& db, std::string_view key) {
    return read_row<bool>(db, key);
}

bool get_bool_or_default(db::Db& db, std::string_view key) {
    auto value = get_bool(db, key);
    // Decoding "nothing stored" yields the row's default, so after a database failure
    // auto_update_check still reads as true and lighting_enabled as false. The row is dereferenced
    // unchecked, so the key must be in one of the tables.
    return value ? *value : std::get<bool>(decode(*find_row(key), std::nullopt));
}

std::expected<std::string, SettingsError> get_choice(db::Db& db, std::string_view key) {
    // Fits the kinds that decode to a plain std::string, which are choice and background.
    return read_row<std::string>(db, key);
}

std::expected<std::optional<std::string>, SettingsError> get_machine_name(db::Db& db) {
    return read_row<std::optional<std::string>>(db, "machine_name");
}

std::expected<std::vector<std::string>, SettingsError> get_lighting_sources(db::Db& db) {
    return read_row<std::vector<std::string>>(db, "lighting_sources");
}

std::expected<std::optional<lighting::Theme>, SettingsError> get_lighting_default_theme(db::Db& db) {
    return read_row<std::optional<lighting::Theme>>(db, "lighting_default_theme");
}

std::expected<std::optional<std::string>, SettingsError> get_lighting_board_rest(db::Db& db) {
    return read_row<std::optional<std::string>>(db, "lighting_board_rest");
}

std::expected<std::optional<std::vector<std::string>>, SettingsError> get_lighting_govee_lights(db::Db& db) {
    return read_row<std::optional<std::vector<std::string>>>(db, "lighting_govee_lights");
}

std::expected<std::optional<std::string>, SettingsError> get_store_region(db::Db& db) {
    return read_row<std::optional<std::string>>(db, "store_region");
}

std::string default_machine_name() {
    return machine_name_from_host(platform::host_name());
}

namespace {

// The stored text of every key of the record that has a row, under one lock.
std::expected<std::map<std::string, std::string, std::less<>>, SettingsError> read_all(db::Db& db) {
    using Stored = std::map<std::string, std::string, std::less<>>;
    return db.with([](db::Connection& c) -> std::expected<Stored, SettingsError> {
        // The query has one placeholder for each row of kKeys, so a key added to that table is
        // fetched without a change here. Internal keys are left out.
        auto select = c.prepare("SELECT key, value FROM settings WHERE key IN (" +
                                db::placeholders(kKeys.size()) + ")");
        if (!select) {
            return std::unexpected(std::move(select.error()));
        }
        for (std::size_t i = 0; i < kKeys.size(); ++i) {
            // Parameters are numbered from 1, so kKeys[0] is bound to parameter 1.
            if (auto bound = select->bind(static_cast<int>(i) + 1, kKeys[i].key); !bound) {
                return std::unexpected(std::move(bound.error()));
            }
        }
        Stored stored;
        auto walked =
            db::for_each_row(*select, [&](const db::Statement& row) -> std::expected<void, db::DbError> {
                std::string key;
                std::string value;
                // Both columns must be read before the pair is stored; the error of a failed one
                // is returned to the walk and makes the whole read fail.
                if (auto read = db::first_failure({db::take(row.text(0), key), db::take(row.text(1), value)});
                    !read) {
                    return read;
                }
                stored.emplace(std::move(key), std::move(value));
                return {};
            });
        if (!walked) {
            return std::unexpected(std::move(walked.error()));
        }
        return stored;
    });
}

}  // namespace

std::expected<Settings, SettingsError> load(db::Db& db) {
    // read_all has left the Db lock when it returns, so the parsing and host-name lookup below do
    // not hold it.
    auto stored = read_all(db);
    if (!stored) {
        return std::unexpected(std::move(stored.error()));
    }
    Settings settings;
    for (const auto& row : kKeys) {
        const auto found = stored->find(row.key);
        // A key missing from the map is decoded as unstored and gets its default, so every row
        // yields a value whether or not it was ever written.
        Value value =
            decode(row, found == stored->end() ? std::nullopt : std::optional<std::string>(found->second));
        // The row's member pointer says which field to fill, and that field's type T selects the
        // alternative taken out of the value. A row whose kind decodes to another type than its
        // member's would throw here. Rows holding std::monostate have no member and are skipped.
        std::visit(
            [&](auto field) {
                if constexpr (!std::is_same_v<decltype(field), std::monostate>) {
                    using T = std::remove_reference_t<decltype(settings.*field)>;
                    settings.*field = std::get<T>(std::move(value));
                }
            },
            row.field);
    }
    return settings;
}

}  // namespace settings
