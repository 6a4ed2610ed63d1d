#pragma once
// Hexadecimal digits as the unit's hex dialect, the error texts and the
// settings file write and read them.

#include <cstdint>
#include <string>

namespace lumvik {

// `value` as upper-case hexadecimal with at least `digits` digits.
std::string HexText(uint32_t value, int digits);

// The unit ID (the identity block's first 8 bytes) as every text and file
// name shows it: 16 upper-case hexadecimal digits.
std::string UnitIdText(uint64_t id);

// The value of a hexadecimal digit of either case, or -1 for any other character.
inline int HexDigitValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace lumvik
