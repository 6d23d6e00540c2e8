#include "lib/start_reads.h"

#include <system_error>

#include "db/db.h"
#include "keychain/key_store.h"
#include "morvaine_api/api_key.h"
#include "platform/paths.h"

namespace lib {

namespace {

// The key goes into the key cache (its absence too), and a stored key is written back, which keeps the key
// store item current; failures, a stop's among them, are ignored and leave the cache as it was.
void refresh_api_key(const LongLived& objects, const std::stop_token& stop) {
    auto key = objects.key_store.get(keychain::kSteamApiKeyAccount, stop);
    if (!key) {
        return;
    }
    morvaine_api::set_cached_api_key(objects.key_cache, *key);
    if (*key) {
        [[maybe_unused]] const auto written =
            objects.key_store.set(keychain::kSteamApiKeyAccount, **key, stop);
    }
}

}  // namespace

StartReadsResult read_at_start(std::string_view identifier, const LongLived& objects,
                               const std::stop_token& stop) {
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
    auto db = db::open(*app_data, runtime::system_clock(), stop);
    if (!db) {
        return std::unexpected("database: " + db.error().message());
    }
    refresh_api_key(objects, stop);
    const bool token =
        objects.key_store.get(keychain::kDeviceTokenAccount, stop).value_or(std::nullopt).has_value();
    return StartReads{*app_data, std::move(*db), token};
}

std::future<StartReadsResult> early_start_reads(std::string identifier, const LongLived& objects,
                                                std::stop_token stop) {
    return std::async(std::launch::async,
                      [identifier = std::move(identifier), &objects, stop = std::move(stop)] {
                          return read_at_start(identifier, objects, stop);
                      });
}

}  // namespace lib
