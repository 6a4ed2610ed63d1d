/*
 * Builds the requests a client sends and the text it expects back. Binary frames start with 0x2A
 * and a letter, and the longer ones extend what Raw returns with 24-bit fields and data. The hex
 * dialect instead uses an ampersand, a letter, parameters as text and a line end. The functions do
 * no range checks, so a test can also build odd frames.
 */
#pragma once
// Client-side frame building and answer decoding for the virtual unit tests.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace lumvik::sim::test {

using Bytes = std::vector<uint8_t>;

inline Bytes Raw(char letter, std::initializer_list<uint8_t> params = {})
{
    Bytes f{0x2A, static_cast<uint8_t>(letter)};
    f.insert(f.end(), params);
    return f;
}

// The low byte goes first, so 0x123456 becomes 56 34 12. Bits above the 24th are dropped.
inline void Put24(Bytes& f, uint32_t v)
{
    f.push_back(static_cast<uint8_t>(v));
    f.push_back(static_cast<uint8_t>(v >> 8));
    f.push_back(static_cast<uint8_t>(v >> 16));
}

inline Bytes ReadFrame(uint32_t address, uint32_t length)
{
    Bytes f = Raw('e');
    Put24(f, address);
    Put24(f, length);
    return f;
}

inline Bytes ProgramFrame(uint32_t address, std::span<const uint8_t> data)
{
    Bytes f = Raw('d');
    Put24(f, address);
    Put24(f, static_cast<uint32_t>(data.size()));
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

// The length field has only one byte for the size: a 128-byte image sends 0x80, while one of 256
// bytes would send 0.
inline Bytes EepromWriteFrame(std::span<const uint8_t> image)
{
    Bytes f = Raw('f', {0x00, static_cast<uint8_t>(image.size() & 0xFF)});
    f.insert(f.end(), image.begin(), image.end());
    return f;
}

inline const Bytes kStatusRequest{0x2A, 0x63, 0x00};

// Hex('C', "01") gives &C01 followed by carriage return and line feed.
inline std::string Hex(char letter, const std::string& params = "")
{
    return std::string("&") + letter + params + "\r\n";
}

inline Bytes Concat(const Bytes& a, std::initializer_list<uint8_t> b)
{
    Bytes r = a;
    r.insert(r.end(), b);
    return r;
}

inline Bytes Concat(const Bytes& a, const Bytes& b)
{
    Bytes r = a;
    r.insert(r.end(), b.begin(), b.end());
    return r;
}

inline std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Upper-case hex pairs of `values`, as the hex dialect answers.
inline std::string HexText(std::span<const uint8_t> values)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (uint8_t v : values) {
        s.push_back(digits[v >> 4]);
        s.push_back(digits[v & 15]);
    }
    return s;
}

}  // namespace lumvik::sim::test
