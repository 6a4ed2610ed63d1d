/*
 * Decodes the raw index bytes into a FlashIndex and refuses contents that contradict themselves. A
 * first pass unpacks and checks each entry alone and files it under its type; a second compares
 * the entries in pairs for overlap.
 */
#include "device/flash_index.h"

namespace lumvik {

namespace {

uint32_t Le24(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
}

bool Fail(std::string& error, const char* text)
{
    error = text;
    return false;
}

}  // namespace

bool ParseFlashIndex(const uint8_t* bytes, uint32_t flashSize, FlashIndex& index, std::string& error)
{
    // The upper bound on byte 1 keeps both the array and the reads in range: entry 16 starts at 2
    // + 10 * 15 = 152 and ends at byte 161.
    if (bytes[0] != 1 || bytes[1] == 0 || bytes[1] > kFlashIndexEntries)
        return Fail(error, "Ogiltigt innehåll i flashminnet");

    index.indexEntryCount = bytes[1];
    index.entries.fill(FlashIndexEntry{});
    index.areas.fill(FlashArea{});

    for (int k = 0; k < index.indexEntryCount; ++k) {
        const uint8_t* p = bytes + 2 + 10 * k;
        FlashIndexEntry& e = index.entries[k];
        e.type = p[0];
        e.start = Le24(p + 1);
        e.end = Le24(p + 4);
        e.count = Le24(p + 7);
        e.valid = true;
        if (e.end >= flashSize)
            return Fail(error, "Datan ligger utanför flashminnets storlek");
        // 24-bit fields: the sum cannot overflow 32 bits.
        if (e.start + e.count > e.end)
            return Fail(error, "Ogiltigt start/slut eller antal records i flashminnet");
        // Higher types stay in entries alone. When a type occurs twice, the later entry is the one
        // kept in areas.
        if (e.type < kFlashAreaTypes)
            index.areas[e.type] = FlashArea{true, e.start, e.end, e.count};
    }

    for (int i = 0; i < index.indexEntryCount; ++i) {
        const FlashIndexEntry& a = index.entries[i];
        for (int j = 0; j < index.indexEntryCount; ++j) {
            if (i == j)
                continue;
            const FlashIndexEntry& b = index.entries[j];
            // Looks only for b's ends within a. An a lying wholly inside b is caught when the
            // loops swap the two.
            bool startInside = b.start >= a.start && b.start <= a.end;
            bool endInside = b.end >= a.start && b.end <= a.end;
            if (startInside || endInside)
                return Fail(error, "Korrupt flashindex, dataområdena överlappar varandra");
        }
    }
    return true;
}

}  // namespace lumvik
