# The fuzz targets (fuzz/NAME.cpp, seeds in fuzz/corpus/NAME without "_fuzz") and the product sources each
# reads with, as paths under src/. One list for the fuzz project (fuzz/CMakeLists.txt), which compiles these
# sources into its targets, and for the main build (fuzz/replay), which builds every target against the core
# library and checks that each source listed here is one of the core's.

# Built by clang, each whole with its sources.
set(FUZZ_CLANG_TARGETS keyvalues_fuzz battlenet_fuzz binary_keyvalues_fuzz request_head_fuzz base64_fuzz pem_fuzz
    image_fuzz)
set(keyvalues_fuzz_SOURCES steam_local/keyvalues.cpp steam_local/manifest.cpp steam_local/last_played.cpp
    steam_local/file_text.cpp runtime/text/unicode.cpp)
set(battlenet_fuzz_SOURCES battlenet/product_db.cpp battlenet/agent_file.cpp battlenet/version_table.cpp
    steam_local/file_text.cpp runtime/text/unicode.cpp)
set(binary_keyvalues_fuzz_SOURCES remote/achievements/keyvalues.cpp runtime/text/unicode.cpp)
set(request_head_fuzz_SOURCES remote/server/head.cpp runtime/text/unicode.cpp)
set(base64_fuzz_SOURCES runtime/text/base64.cpp)
set(pem_fuzz_SOURCES remote/pem.cpp runtime/text/base64.cpp)
set(image_fuzz_SOURCES lighting/palette/decode.cpp lighting/palette/jpeg_reader.cpp lighting/palette/png_reader.cpp)

# Built by g++ (their headers use std::expected): these sources with coverage, the rest from a core library.
set(FUZZ_GXX_TARGETS tv_answers_fuzz messages_fuzz update_fuzz sign_in_fuzz devtools_fuzz identity_fuzz
    service_replies_fuzz)
set(tv_answers_fuzz_SOURCES remote/tv/networks.cpp)
set(messages_fuzz_SOURCES remote/messages/read.cpp remote/messages/write.cpp)
set(update_fuzz_SOURCES updater/manifest.cpp updater/minisign.cpp updater/version.cpp)
set(sign_in_fuzz_SOURCES auth/openid.cpp runtime/http/url.cpp)
set(devtools_fuzz_SOURCES steam_cdp/protocol.cpp)
set(identity_fuzz_SOURCES remote/identity.cpp remote/pem.cpp)
set(service_replies_fuzz_SOURCES steam_api/players.cpp steam_api/vanity.cpp steam_api/decode.cpp
    metadata/store_items.cpp metadata/tags.cpp morvaine_api/records.cpp)
