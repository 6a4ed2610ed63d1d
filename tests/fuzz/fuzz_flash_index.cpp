// Flash index validation over any 162 bytes and any flash size.
#include <cstring>

#include "device/flash_index.h"

using namespace lumvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    uint32_t flashSize = 0;
    std::memcpy(&flashSize, data, 4);
    uint8_t bytes[kFlashIndexBytes] = {};
    std::memcpy(bytes, data + 4, std::min<size_t>(size - 4, kFlashIndexBytes));
    FlashIndex index;
    std::string error;
    bool ok = ParseFlashIndex(bytes, flashSize, index, error);
    if (ok) {
        // Every accepted area lies inside the flash and the areas are disjoint.
        for (int i = 0; i < index.indexEntryCount; ++i) {
            const FlashIndexEntry& a = index.entries[i];
            if (a.end >= flashSize || a.start + a.count > a.end)
                __builtin_trap();
            for (int j = 0; j < index.indexEntryCount; ++j) {
                const FlashIndexEntry& b = index.entries[j];
                if (i != j && b.start <= a.end && b.end >= a.start)
                    __builtin_trap();
            }
        }
    } else if (error.empty()) {
        __builtin_trap();
    }
    return 0;
}
