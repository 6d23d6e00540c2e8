#include "lib/start_reads.h"

#include <system_error>

#include "db/db.h"
#include "keychain/key_store.h"
#include "morvaine_api/api_key.h"
#include "platform/paths.h"

namespace lib {

namespace {

// A stored key is written back, which keeps the key store item current; failures are ignored.
void refresh_api_key(const LongLived& objects) {
    if (const auto key = morvaine_api::api_key(objects.key_cache); key && *key) {
        if (objects.key_store.set(keychain::kSteamApiKeyAccount, **key)) {
            morvaine_api::set_cached_api_key(objects.key_cache, **key);
        }
    }
}

}  // namespace

StartReadsResult read_at_start(std::string_view identifier, const LongLived& objects) {
    const auto app_data = platform::app_data_dir(std::string(identifier));
    if (!app_data) {
        return std::unexpected("app data dir: " +
                               std::string(platform::path_error_message(app_data.error())));
    }
    std::error_code error;
    std::filesystem::create_directories(*app_data, error);
    if (error) {
        return std::unexpected("cannot create " + app_data->string() + ": " + error.message());
    }
    // Opens or creates the file, runs the schema, the add-column steps and the one-time migrations.
    auto db = db::open(*app_data);
    if (!db) {
        return std::unexpected("database: " + db.error().message());
    }
    refresh_api_key(objects);
    const bool token =
        objects.key_store.get(keychain::kDeviceTokenAccount).value_or(std::nullopt).has_value();
    return StartReads{*app_data, std::move(*db), token};
}

std::future<StartReadsResult> early_start_reads(std::string identifier, const LongLived& objects) {
    return std::async(std::launch::async, [identifier = std::move(identifier), &objects] {
        return read_at_start(identifier, objects);
    });
}

}  // namespace lib
