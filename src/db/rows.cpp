/*
 * Holds the parts of the row helpers that need no template, so they are compiled once.
 */
#include "db/rows.h"

namespace db {

std::expected<void, DbError> first_failure(std::initializer_list<std::expected<void, DbError>> steps) {
    for (const auto& step : steps) {
        if (!step) {
            return step;
        }
    }
    return {};
}

std::string placeholders(std::size_t count) {
    std::string out;
    out.reserve(count * 2);
    // Only the first mark goes without a comma: a count of 3 gives ?,?,? and 0 gives an empty
    // string.
    for (std::size_t i = 0; i < count; ++i) {
        out += i == 0 ? "?" : ",?";
    }
    return out;
}

std::expected<void, DbError> bind_or_null(Statement& statement, int index,
                                          const std::optional<std::string>& value) {
    return value ? statement.bind(index, std::string_view(*value)) : statement.bind_null(index);
}

}  // namespace db
