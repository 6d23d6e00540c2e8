#include "db/identity.h"

#include <array>

#include <openssl/rand.h>

namespace db {

std::expected<std::optional<User>, DbError> read_user(Db& db) {
    return db.with([](Connection& connection) -> std::expected<std::optional<User>, DbError> {
        auto select = connection.prepare(
            "SELECT steam_id, persona_name, avatar_url, game_details_private, created_at FROM user LIMIT 1");
        if (!select) {
            return std::unexpected(std::move(select.error()));
        }
        auto row = select->step();
        if (!row) {
            return std::unexpected(std::move(row.error()));
        }
        if (!*row) {
            return std::nullopt;
        }
        auto steam_id = select->text(0);
        auto persona_name = select->text(1);
        auto avatar_url = select->text(2);
        auto game_details_private = select->integer(3);
        auto created_at = select->integer(4);
        if (!steam_id) {
            return std::unexpected(std::move(steam_id.error()));
        }
        if (!persona_name) {
            return std::unexpected(std::move(persona_name.error()));
        }
        if (!avatar_url) {
            return std::unexpected(std::move(avatar_url.error()));
        }
        if (!game_details_private) {
            return std::unexpected(std::move(game_details_private.error()));
        }
        if (!created_at) {
            return std::unexpected(std::move(created_at.error()));
        }
        return User{std::move(*steam_id), std::move(*persona_name), std::move(*avatar_url),
                    *game_details_private != 0, *created_at};
    });
}

std::expected<std::string, DbError> new_uuid_v4() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        return std::unexpected(IoError{"the secure random source failed"});
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        text.push_back(kHex[bytes[i] >> 4]);
        text.push_back(kHex[bytes[i] & 0x0f]);
    }
    return text;
}

namespace {

std::expected<std::optional<ClientIdentity>, DbError> select_identity(Connection& connection) {
    auto select =
        connection.prepare("SELECT client_id, created_at, crowdsource_opt_out FROM client_identity LIMIT 1");
    if (!select) {
        return std::unexpected(std::move(select.error()));
    }
    auto row = select->step();
    if (!row) {
        return std::unexpected(std::move(row.error()));
    }
    if (!*row) {
        return std::nullopt;
    }
    auto client_id = select->text(0);
    if (!client_id) {
        return std::unexpected(std::move(client_id.error()));
    }
    auto created_at = select->integer(1);
    if (!created_at) {
        return std::unexpected(std::move(created_at.error()));
    }
    auto opt_out = select->integer(2);
    if (!opt_out) {
        return std::unexpected(std::move(opt_out.error()));
    }
    return ClientIdentity{std::move(*client_id), *created_at, *opt_out != 0};
}

std::expected<ClientIdentity, DbError> insert_identity(Connection& connection, const runtime::Clock& clock) {
    auto client_id = new_uuid_v4();
    if (!client_id) {
        return std::unexpected(std::move(client_id.error()));
    }
    ClientIdentity identity{std::move(*client_id), unix_now(clock), true};
    auto insert = connection.prepare(
        "INSERT INTO client_identity (client_id, created_at, crowdsource_opt_out) VALUES (?, ?, 1)");
    if (!insert) {
        return std::unexpected(std::move(insert.error()));
    }
    if (auto bound = insert->bind(1, identity.client_id); !bound) {
        return std::unexpected(std::move(bound.error()));
    }
    if (auto bound = insert->bind(2, identity.created_at); !bound) {
        return std::unexpected(std::move(bound.error()));
    }
    if (auto ran = insert->run(); !ran) {
        return std::unexpected(std::move(ran.error()));
    }
    return identity;
}

}  // namespace

std::expected<ClientIdentity, DbError> client_identity(Db& db) {
    return db.with([&db](Connection& connection) -> std::expected<ClientIdentity, DbError> {
        auto transaction = Transaction::begin(connection, "BEGIN DEFERRED");
        if (!transaction) {
            return std::unexpected(std::move(transaction.error()));
        }
        // Every early return below leaves through the transaction's ROLLBACK.
        auto found = select_identity(connection);
        if (!found) {
            return std::unexpected(std::move(found.error()));
        }
        if (*found) {
            (void)transaction->rollback();  // nothing was written
            return std::move(**found);
        }
        auto created = insert_identity(connection, db.clock());
        if (!created) {
            return created;
        }
        if (auto committed = transaction->commit(); !committed) {
            return std::unexpected(std::move(committed.error()));
        }
        return created;
    });
}

}  // namespace db
