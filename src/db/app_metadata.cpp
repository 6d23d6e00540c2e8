#include "db/app_metadata.h"

#include <limits>

namespace db {
namespace {

constexpr const char* kColumns =
    "app_id, is_multiplayer, category_ids, fetched_at, price_cents, price_currency, discount_percent, "
    "price_fetched_at, cover_url, header_url, tag_ids, hero_url, price_region";

DbError out_of_range(const char* column) {
    return IoError{std::string("app_metadata.") + column + " out of range"};
}

template <class T>
std::expected<void, DbError> take(std::expected<T, DbError> read, T& into) {
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    into = std::move(*read);
    return {};
}

std::expected<void, DbError> bind_row(Statement& s, const AppMetadata& r) {
    const auto text = [&](int i, const std::optional<std::string>& v) {
        return v ? s.bind(i, std::string_view(*v)) : s.bind_null(i);
    };
    const auto integer = [&](int i, const auto& v) {
        return v ? s.bind(i, static_cast<std::int64_t>(*v)) : s.bind_null(i);
    };
    const std::optional<std::int64_t> multiplayer =
        r.is_multiplayer ? std::optional<std::int64_t>(*r.is_multiplayer ? 1 : 0) : std::nullopt;
    for (auto step :
         {s.bind(1, std::int64_t{r.app_id}), integer(2, multiplayer), text(3, r.category_ids),
          s.bind(4, r.fetched_at), integer(5, r.price_cents), text(6, r.price_currency),
          integer(7, r.discount_percent), integer(8, r.price_fetched_at), text(9, r.cover_url),
          text(10, r.header_url), text(11, r.tag_ids), text(12, r.hero_url), text(13, r.price_region)}) {
        if (!step) {
            return step;
        }
    }
    return {};
}

}  // namespace

std::expected<AppMetadata, DbError> app_metadata_from_row(const Statement& row) {
    AppMetadata r;
    std::int64_t app_id = 0;
    std::optional<std::int64_t> multiplayer;
    std::optional<std::int64_t> discount;
    for (auto step :
         {take(row.integer(0), app_id), take(row.optional_integer(1), multiplayer),
          take(row.optional_text(2), r.category_ids), take(row.integer(3), r.fetched_at),
          take(row.optional_integer(4), r.price_cents), take(row.optional_text(5), r.price_currency),
          take(row.optional_integer(6), discount), take(row.optional_integer(7), r.price_fetched_at),
          take(row.optional_text(8), r.cover_url), take(row.optional_text(9), r.header_url),
          take(row.optional_text(10), r.tag_ids), take(row.optional_text(11), r.hero_url),
          take(row.optional_text(12), r.price_region)}) {
        if (!step) {
            return std::unexpected(std::move(step.error()));
        }
    }
    if (app_id < 0 || app_id > std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(out_of_range("app_id"));
    }
    r.app_id = static_cast<std::uint32_t>(app_id);
    if (multiplayer) {
        r.is_multiplayer = *multiplayer != 0;
    }
    if (discount) {
        if (*discount < std::numeric_limits<std::int32_t>::min() ||
            *discount > std::numeric_limits<std::int32_t>::max()) {
            return std::unexpected(out_of_range("discount_percent"));
        }
        r.discount_percent = static_cast<std::int32_t>(*discount);
    }
    return r;
}

std::expected<std::vector<AppMetadata>, DbError> read_app_metadata(Db& db,
                                                                   std::span<const std::uint32_t> ids) {
    if (ids.empty()) {
        return std::vector<AppMetadata>{};
    }
    std::string sql = std::string("SELECT ") + kColumns + " FROM app_metadata WHERE app_id IN (";
    sql.reserve(sql.size() + ids.size() * 2 + 1);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        sql += i == 0 ? "?" : ",?";
    }
    sql += ")";
    return db.with([&](Connection& c) -> std::expected<std::vector<AppMetadata>, DbError> {
        auto select = c.prepare(sql);
        if (!select) {
            return std::unexpected(std::move(select.error()));
        }
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (auto bound = select->bind(static_cast<int>(i + 1), std::int64_t{ids[i]}); !bound) {
                return std::unexpected(std::move(bound.error()));
            }
        }
        std::vector<AppMetadata> rows;
        while (true) {
            auto step = select->step();
            if (!step) {
                return std::unexpected(std::move(step.error()));
            }
            if (!*step) {
                return rows;
            }
            auto row = app_metadata_from_row(*select);
            if (!row) {
                return std::unexpected(std::move(row.error()));
            }
            rows.push_back(std::move(*row));
        }
    });
}

std::expected<void, DbError> upsert_app_metadata(Db& db, std::span<const AppMetadata> rows) {
    if (rows.empty()) {
        return {};
    }
    return db.with([&](Connection& c) -> std::expected<void, DbError> {
        auto transaction = Transaction::begin(c, "BEGIN DEFERRED");
        if (!transaction) {
            return std::unexpected(std::move(transaction.error()));
        }
        auto insert = c.prepare(
            std::string("INSERT INTO app_metadata (") + kColumns +
            ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(app_id) DO UPDATE SET "
            "is_multiplayer = excluded.is_multiplayer, category_ids = excluded.category_ids, "
            "fetched_at = excluded.fetched_at, price_cents = excluded.price_cents, "
            "price_currency = excluded.price_currency, discount_percent = excluded.discount_percent, "
            "price_fetched_at = excluded.price_fetched_at, cover_url = excluded.cover_url, "
            "header_url = excluded.header_url, tag_ids = excluded.tag_ids, hero_url = excluded.hero_url, "
            "price_region = excluded.price_region");
        if (!insert) {
            return std::unexpected(std::move(insert.error()));
        }
        for (const AppMetadata& row : rows) {
            if (auto bound = bind_row(*insert, row); !bound) {
                return bound;
            }
            if (auto ran = insert->run(); !ran) {
                return ran;
            }
            if (auto reset = insert->reset(); !reset) {
                return reset;
            }
        }
        // An early return above leaves the transaction to roll back in its destructor.
        return transaction->commit();
    });
}

}  // namespace db
