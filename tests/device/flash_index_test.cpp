// Validation of the flash index, in the order its checks run.
#include <gtest/gtest.h>

#include "device/flash_index.h"

namespace lumvik {
namespace {

// The end address is inclusive: an area from 0x1000 to 0x1FFF may be followed directly by one at
// 0x2000.
struct Entry {
    uint8_t type;
    uint32_t start, end, count;
};

// Builds a raw index: format, entry count, then 10 bytes per entry. A countOverride of -1 means
// the real number of entries, because 0 is itself a count worth testing.
std::vector<uint8_t> Index(std::vector<Entry> entries, uint8_t format = 1, int countOverride = -1)
{
    std::vector<uint8_t> b(kFlashIndexBytes, 0xEE);  // bytes past the entries are never examined
    b[0] = format;
    b[1] = static_cast<uint8_t>(countOverride >= 0 ? countOverride : static_cast<int>(entries.size()));
    for (std::size_t k = 0; k < entries.size(); ++k) {
        uint8_t* p = b.data() + 2 + 10 * k;
        p[0] = entries[k].type;
        // The three numbers are 24 bits wide, low byte first, so 0x1000 is stored as 00 10 00.
        for (int i = 0; i < 3; ++i) {
            p[1 + i] = static_cast<uint8_t>(entries[k].start >> (8 * i));
            p[4 + i] = static_cast<uint8_t>(entries[k].end >> (8 * i));
            p[7 + i] = static_cast<uint8_t>(entries[k].count >> (8 * i));
        }
    }
    return b;
}

// This equals 528 * 8192, the smallest of the Lumvik flash sizes.
constexpr uint32_t kFlash = 4325376;

TEST(FlashIndex, ValidationTable)
{
    const std::string ok;
    const std::string header = "Ogiltigt innehåll i flashminnet";
    const std::string outside = "Datan ligger utanför flashminnets storlek";
    const std::string count = "Ogiltigt start/slut eller antal records i flashminnet";
    const std::string overlap = "Korrupt flashindex, dataområdena överlappar varandra";
    // An empty error text marks a case that must parse, so one string gives both the expected
    // result and the expected message. For the count limit, 0x1000 + 16 = 0x1010 may equal the
    // end, while 17 goes past it. Nested and enclosing are the same two areas in both orders,
    // since the overlap test must not depend on entry order.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string error;
    } cases[] = {
        {"one trip-log area", Index({{1, 0x1000, 0x1FFF, 100}}), ok},
        {"format 2", Index({{1, 0x1000, 0x1FFF, 100}}, 2), header},
        {"entry count 0", Index({}, 1, 0), header},
        {"entry count 17", Index({{1, 0x1000, 0x1FFF, 100}}, 1, 17), header},
        {"end at flashSize - 1", Index({{1, 0x1000, kFlash - 1, 100}}), ok},
        {"end at flashSize", Index({{1, 0x1000, kFlash, 100}}), outside},
        {"start + count = end", Index({{1, 0x1000, 0x1010, 16}}), ok},
        {"start + count > end", Index({{1, 0x1000, 0x1010, 17}}), count},
        {"touching areas", Index({{1, 0x1000, 0x1FFF, 1}, {2, 0x2000, 0x2FFF, 1}}), ok},
        {"overlapping by one", Index({{1, 0x1000, 0x1FFF, 1}, {2, 0x1FFF, 0x2FFF, 1}}), overlap},
        {"nested", Index({{1, 0x1000, 0x8FFF, 1}, {2, 0x2000, 0x2FFF, 1}}), overlap},
        {"enclosing", Index({{2, 0x2000, 0x2FFF, 1}, {1, 0x1000, 0x8FFF, 1}}), overlap},
        {"type 12 checked for range", Index({{12, 0x1000, kFlash, 1}}), outside},
        {"type 12 checked for overlap", Index({{1, 0x1000, 0x1FFF, 1}, {12, 0x1800, 0x2FFF, 1}}), overlap},
        {"range checked before overlap", Index({{1, 0x1000, 0x1FFF, 1}, {2, 0x1000, kFlash, 1}}), outside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlashIndex index;
        std::string error;
        bool result = ParseFlashIndex(c.bytes.data(), kFlash, index, error);
        EXPECT_EQ(result, c.error.empty());
        EXPECT_EQ(error, c.error);
    }
}

TEST(FlashIndex, AreasByTypeLaterEntryWinsAndHighTypesLeaveNoArea)
{
    // The two type-1 entries do not overlap, so both are valid and the second replaces the first
    // as the trip-log area. Type 12 stays in the entry list but gets no area, while 11 still does.
    auto bytes = Index({{1, 0x1000, 0x1FFF, 10}, {12, 0x3000, 0x3FFF, 1}, {1, 0x5000, 0x5FFF, 20}, {11, 0x6000, 0x6FFF, 3}});
    FlashIndex index;
    std::string error;
    ASSERT_TRUE(ParseFlashIndex(bytes.data(), kFlash, index, error));
    EXPECT_EQ(index.indexEntryCount, 4);
    EXPECT_TRUE(index.tripLogArea().present);
    EXPECT_EQ(index.tripLogArea().start, 0x5000u);
    EXPECT_EQ(index.tripLogArea().count, 20u);
    EXPECT_TRUE(index.areas[11].present);
    EXPECT_EQ(index.entries[1].type, 12);
    EXPECT_TRUE(index.entries[1].valid);
    // Slots beyond the entry count are marked as unused with type 0xFF and do not take over the
    // 0xEE filler from the input.
    EXPECT_FALSE(index.entries[4].valid);
    EXPECT_EQ(index.entries[4].type, 0xFF);

    // No type-1 entry: the trip-log area is absent, not address 0.
    auto other = Index({{2, 0x2000, 0x2FFF, 1}});
    // The same index object is parsed into again, so the area found by the first parse has to be
    // cleared and must not survive.
    ASSERT_TRUE(ParseFlashIndex(other.data(), kFlash, index, error));
    EXPECT_FALSE(index.tripLogArea().present);
}

}  // namespace
}  // namespace lumvik
