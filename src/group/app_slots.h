#pragma once
// App id -> slot number, for the shared-games tally, which looks up every game of every library (tens of
// thousands): one flat table with linear probing instead of a node per app id.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace group {

class AppSlots {
  public:
    // The slot of `app_id` and false; or, when the id is new, `next_slot` (entered for it) and true.
    std::pair<std::uint32_t, bool> find_or_add(std::uint32_t app_id, std::uint32_t next_slot) {
        if ((size_ + 1) * 2 > slots_.size()) {
            grow();
        }
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash(app_id) & mask;; at = (at + 1) & mask) {
            if (slots_[at] == kEmpty) {
                keys_[at] = app_id;
                slots_[at] = next_slot;
                ++size_;
                return {next_slot, true};
            }
            if (keys_[at] == app_id) {
                return {slots_[at], false};
            }
        }
    }

  private:
    static constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();

    static std::size_t hash(std::uint32_t app_id) {
        // Fibonacci hashing spreads the app ids, which often step by ten.
        return static_cast<std::size_t>((std::uint64_t{app_id} * 0x9E3779B97F4A7C15ULL) >> 32);
    }

    void grow() {
        std::vector<std::uint32_t> keys(std::max<std::size_t>(keys_.size() * 2, 1024));
        std::vector<std::uint32_t> slots(keys.size(), kEmpty);
        const std::size_t mask = keys.size() - 1;
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i] == kEmpty) {
                continue;
            }
            std::size_t at = hash(keys_[i]) & mask;
            while (slots[at] != kEmpty) {
                at = (at + 1) & mask;
            }
            keys[at] = keys_[i];
            slots[at] = slots_[i];
        }
        keys_ = std::move(keys);
        slots_ = std::move(slots);
    }

    std::vector<std::uint32_t> keys_;
    std::vector<std::uint32_t> slots_;  // kEmpty marks a free cell
    std::size_t size_ = 0;
};

}  // namespace group
