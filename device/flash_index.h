#pragma once
// The flash index at flash address 0: typed data areas, of which type 1 holds
// the trip log. Parsing and validation are kept apart from the transfer.

#include <array>
#include <cstdint>
#include <string>

namespace lumvik {

constexpr uint32_t kFlashIndexBytes = 162;  // 2 header bytes + 16 entries of 10
constexpr int kFlashIndexEntries = 16;
constexpr int kFlashAreaTypes = 12;
constexpr uint8_t kTripLogAreaType = 1;

struct FlashIndexEntry {
    uint8_t type = 0xFF;  // 0xFF marks an empty slot
    bool valid = false;
    uint32_t start = 0;
    uint32_t end = 0;  // inclusive
    uint32_t count = 0;
};

struct FlashArea {
    bool present = false;
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t count = 0;
};

struct FlashIndex {
    int indexEntryCount = 0;
    std::array<FlashIndexEntry, kFlashIndexEntries> entries{};
    std::array<FlashArea, kFlashAreaTypes> areas{};

    const FlashArea& tripLogArea() const { return areas[kTripLogAreaType]; }
};

// Parses and validates the 162 index bytes against the flash size. On failure
// returns false with the text that says what is wrong in `error`; what was
// parsed before it stays in `index`.
bool ParseFlashIndex(const uint8_t* bytes, uint32_t flashSize, FlashIndex& index, std::string& error);

}  // namespace lumvik
