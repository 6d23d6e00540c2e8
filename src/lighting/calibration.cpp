/*
 * Converts calibration records between JSON and their structs. The text entry points all go
 * through from_text, which parses and then calls the matching value reader; those readers split
 * the record into its known fields and check each in turn, and a view reuses the correction and
 * target readers for its lists. The first problem found ends the reading and is returned as a
 * message. Reading checks the shape of the gains but not their range, which gains_in_range tests
 * as a separate step.
 */
#include "lighting/calibration.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "lighting/json_read.h"
#include "runtime/text/json.h"

namespace lighting {

namespace {

using json_read::join;

// Doubles too large for a float become an infinity (IEC 60559 rounding), which the range test refuses.
static_assert(std::numeric_limits<float>::is_iec559);

std::expected<std::array<float, 3>, std::string> read_gain(const nlohmann::json& value) {
    if (!value.is_array() || value.size() != 3) {
        return std::unexpected("gain: expected an array of 3 numbers");
    }
    std::array<float, 3> gain{};
    for (std::size_t i = 0; i < 3; ++i) {
        if (!value[i].is_number()) {
            return std::unexpected("gain: expected an array of 3 numbers");
        }
        gain[i] = static_cast<float>(value[i].get<double>());
    }
    return gain;
}

// The three fields that Target and Correction begin with.
std::expected<Target, std::string> read_light(const nlohmann::json& source, const nlohmann::json& device_id,
                                              const nlohmann::json& fan) {
    Target light;
    auto read_source = json_read::read_name<LightingSource>(source, kSourceNames, "source");
    if (!read_source) {
        return std::unexpected(read_source.error());
    }
    light.source = *read_source;
    auto read_id = json_read::read_text(device_id, "device_id");
    if (!read_id) {
        return std::unexpected(read_id.error());
    }
    light.device_id = std::move(*read_id);
    auto read_fan = json_read::read_u32(fan, "fan");
    if (!read_fan) {
        return std::unexpected(read_fan.error());
    }
    light.fan = *read_fan;
    return light;
}

// Stops at the first bad element and drops the ones already read. The field name is put before the
// element's own message, as in "corrections: gain: expected an array of 3 numbers"; the element's
// index is not given.
template <class Record>
std::expected<std::vector<Record>, std::string> read_list(
    const nlohmann::json& value, std::string_view field,
    std::expected<Record, std::string> (*read)(const nlohmann::json&)) {
    if (!value.is_array()) {
        return std::unexpected(join({field, ": expected an array"}));
    }
    std::vector<Record> records;
    records.reserve(value.size());
    for (const auto& element : value) {
        auto record = read(element);
        if (!record) {
            return std::unexpected(join({field, ": ", record.error()}));
        }
        records.push_back(std::move(*record));
    }
    return records;
}

// Repeated keys are refused during parsing, because the parsed value could no longer show that a
// key had been given twice.
template <class Record>
std::expected<Record, std::string> from_text(
    std::string_view text, std::expected<Record, std::string> (*read)(const nlohmann::json&)) {
    auto value = runtime::json::parse(text, runtime::json::Duplicates::refuse);
    if (!value) {
        return std::unexpected("not JSON, or a key is repeated");
    }
    return read(*value);
}

// The shortest decimal that reads back to the same float, handed on as the double it spells; nlohmann then
// writes 0.8F as 0.8 where the plain widening would give 0.800000011920929.
nlohmann::ordered_json gain_value(float gain) {
    // JSON has no infinity or NaN, so such a gain is written as null. read_gain does not accept
    // null, so a record holding one cannot be read back.
    if (!std::isfinite(gain)) {
        return nullptr;
    }
    std::array<char, 32> buffer{};
    // The end passed to to_chars is one short of the buffer's, which keeps a byte for the
    // terminator: to_chars writes none, and strtod needs one.
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size() - 1, gain);
    if (ec != std::errc()) {
        return static_cast<double>(gain);
    }
    *end = '\0';
    return std::strtod(buffer.data(), nullptr);
}

}  // namespace

bool gains_in_range(const Correction& correction) {
    for (const float g : correction.gain) {
        // The test is written as a negation so that NaN fails it, since each comparison with NaN
        // is false; `g < 0 || g > 1` would let NaN through. Both ends, 0 and 1, are allowed.
        if (!(g >= 0.0F && g <= 1.0F)) {
            return false;
        }
    }
    return true;
}

std::expected<Target, std::string> target_from_json(const nlohmann::json& value) {
    static constexpr std::array<std::string_view, 3> kKeys{"source", "device_id", "fan"};
    const auto fields = json_read::record_fields(value, kKeys, 3, "a target");
    if (!fields) {
        return std::unexpected(fields.error());
    }
    const auto& [source, device_id, fan] = *fields;
    return read_light(*source, *device_id, *fan);
}

std::expected<Target, std::string> target_from_json_text(std::string_view text) {
    return from_text<Target>(text, target_from_json);
}

std::expected<Correction, std::string> correction_from_json(const nlohmann::json& value) {
    static constexpr std::array<std::string_view, 4> kKeys{"source", "device_id", "fan", "gain"};
    const auto fields = json_read::record_fields(value, kKeys, 4, "a correction");
    if (!fields) {
        return std::unexpected(fields.error());
    }
    const auto& [source, device_id, fan, gain] = *fields;
    auto light = read_light(*source, *device_id, *fan);
    if (!light) {
        return std::unexpected(light.error());
    }
    auto read = read_gain(*gain);
    if (!read) {
        return std::unexpected(read.error());
    }
    // The id is moved out of `light`, which is not used again; source and fan are plain copies.
    return Correction{light->source, std::move(light->device_id), light->fan, *read};
}

std::expected<Correction, std::string> correction_from_json_text(std::string_view text) {
    return from_text<Correction>(text, correction_from_json);
}

std::expected<CalibrationView, std::string> calibration_view_from_json(const nlohmann::json& value) {
    static constexpr std::array<std::string_view, 3> kKeys{"color", "corrections", "only"};
    // Two of the three keys are required. `only` may be missing and then arrives as a null
    // pointer, so it must be tested before it is dereferenced, unlike the other two.
    const auto fields = json_read::record_fields(value, kKeys, 2, "a calibration view");
    if (!fields) {
        return std::unexpected(fields.error());
    }
    const auto& [color, corrections, only] = *fields;
    CalibrationView view;
    auto read_color = json_read::read_text(*color, "color");
    if (!read_color) {
        return std::unexpected(read_color.error());
    }
    view.color = std::move(*read_color);
    auto read_corrections = read_list<Correction>(*corrections, "corrections", correction_from_json);
    if (!read_corrections) {
        return std::unexpected(read_corrections.error());
    }
    view.corrections = std::move(*read_corrections);
    // A missing `only` and an explicit null mean the same and leave view.only at its default,
    // whereas an empty array is read as a list and assigned.
    if (only != nullptr && !only->is_null()) {
        auto read_only = read_list<Target>(*only, "only", target_from_json);
        if (!read_only) {
            return std::unexpected(read_only.error());
        }
        view.only = std::move(*read_only);
    }
    return view;
}

std::expected<CalibrationView, std::string> calibration_view_from_json_text(std::string_view text) {
    return from_text<CalibrationView>(text, calibration_view_from_json);
}

// The ordered JSON type keeps the keys in the order they are assigned here. They are the same four
// that correction_from_json expects, so a key renamed or added in one place must change in the
// other. Finite gains read back as the same floats.
nlohmann::ordered_json correction_to_json(const Correction& correction) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["source"] = name(correction.source);
    out["device_id"] = correction.device_id;
    out["fan"] = correction.fan;
    auto gain = nlohmann::ordered_json::array();
    for (const float g : correction.gain) {
        gain.push_back(gain_value(g));
    }
    out["gain"] = std::move(gain);
    return out;
}

}  // namespace lighting
