/*
 * Turns one fault description, NAME[=VALUE][:CMD[:N]], into a setting or a rule in a Faults
 * object. Bare "silent" and "unplug-after=BYTES" take no command and are handled first. Other
 * names are looked up in kKinds, whose row decides whether a value is allowed, its range and
 * default, and which commands it may go with. The checks come before the rule is stored, so a
 * refused description sets `error` and leaves the faults as they were.
 */
#include "sim/fault_option.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

namespace lumvik::sim {

namespace {

// Empty pieces are kept, so "nak:" gives "nak" and "". The result holds at least one piece, which
// is why the caller may take parts[0] unchecked.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + 1)
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

// A decimal number, or a hexadecimal one after "0x", from 0 to `maximum`.
std::optional<uint64_t> Number(const std::string& text, uint64_t maximum)
{
    // A bare "0x" is too short to count as hexadecimal; it is read as decimal and fails at the x.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.data() + (hex ? 2 : 0);
    const char* end = text.data() + text.size();
    uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, hex ? 16 : 10);
    // from_chars stops quietly at the first foreign character, so `ptr` must have reached the end.
    // A number too big for 64 bits shows up in `ec`.
    if (begin == end || ec != std::errc() || ptr != end || value > maximum)
        return std::nullopt;
    return value;
}

struct Kind {
    const char* name;
    FaultKind kind;
    bool takesValue;
    uint64_t defaultValue;
    uint64_t minimum;
    uint64_t maximum;
    bool writesOnly;  // only for the write commands d and f
};

// The maxima also guard the narrowing casts in AddFaultOption: status and ackByte are cast to 8
// bits, count and offset to 32. A new row must keep within the field its number goes to.
constexpr Kind kKinds[] = {
    {"silent", FaultKind::NoAnswer, false, 0, 0, 0, false},
    {"nak", FaultKind::Nak, true, 0x01, 0, 0xFF, false},
    {"wrong-ack", FaultKind::WrongAck, true, 0x9A, 0, 0xFF, false},
    {"short", FaultKind::ShortAnswer, true, 1, 1, 0xFFFFFFFF, false},
    {"corrupt", FaultKind::CorruptByte, true, 0, 0, 0xFFFFFFFF, false},
    {"bad-hex", FaultKind::BadHexDigit, true, 0, 0, 0xFFFFFFFF, false},
    {"no-stick", FaultKind::WriteNotStored, false, 0, 0, 0, true},
    {"write-wrong", FaultKind::WriteByteWrong, true, 0, 0, 0xFFFFFFFF, true},
};

}  // namespace

bool AddFaultOption(const std::string& text, Faults& faults, std::string& error)
{
    const std::vector<std::string> parts = Split(text, ':');
    const std::string& head = parts[0];
    const std::size_t eq = head.find('=');
    // Without '=' the position is npos, and substr takes the whole head. "nak=" does have a value,
    // an empty one, which is refused as a number.
    const std::string name = head.substr(0, eq);
    const std::optional<std::string> value =
        eq == std::string::npos ? std::nullopt : std::optional<std::string>(head.substr(eq + 1));

    // Only the bare word silences everything; "silent:d" goes on to the table and becomes a
    // NoAnswer rule for command d.
    if (parts.size() == 1 && name == "silent" && !value) {
        faults.silent = true;
        return true;
    }
    if (name == "unplug-after") {
        const auto bytes = value ? Number(*value, UINT64_MAX) : std::nullopt;
        if (parts.size() != 1 || !bytes) {
            error = "unplug-after takes a byte count and no command: unplug-after=BYTES";
            return false;
        }
        faults.unplugAfterBytes = *bytes;
        return true;
    }

    const Kind* kind = nullptr;
    for (const Kind& k : kKinds)
        if (name == k.name)
            kind = &k;
    if (!kind) {
        error = "unknown fault '" + name + "'";
        return false;
    }
    if (value && !kind->takesValue) {
        error = name + " takes no value";
        return false;
    }
    // An omitted value takes the row's default, so "nak" alone means status 0x01. The lower bound
    // matters for "short", where 0 is refused.
    const auto number = value ? Number(*value, kind->maximum) : std::optional<uint64_t>(kind->defaultValue);
    if (!number || *number < kind->minimum) {
        error = "the value of " + name + " must be a number from " + std::to_string(kind->minimum) + " to " +
                std::to_string(kind->maximum);
        return false;
    }
    if (parts.size() < 2 || parts.size() > 3) {
        error = name + " needs a command letter: " + name + ":CMD[:N]";
        return false;
    }
    const std::string& command = parts[1];
    const bool anyCommand = command == "any";
    const bool oneLetter = command.size() == 1 && ((command[0] >= 'a' && command[0] <= 'z') ||
                                                   (command[0] >= 'A' && command[0] <= 'Z'));
    if (!anyCommand && !oneLetter) {
        error = "the command of " + name + " must be one letter or 'any', not '" + command + "'";
        return false;
    }
    // These kinds need a named write command, so "any" is refused too.
    if (kind->writesOnly && (anyCommand || (command[0] != 'd' && command[0] != 'f'))) {
        error = name + " applies to the write commands d and f only";
        return false;
    }
    // Zero stands for every occurrence, which is why a written 0 is refused below.
    uint32_t occurrence = 0;
    if (parts.size() == 3) {
        const auto n = Number(parts[2], UINT32_MAX);
        if (!n || *n == 0) {
            error = "the occurrence of " + name + " must be 1 or more (leave it out for every one)";
            return false;
        }
        occurrence = static_cast<uint32_t>(*n);
    }

    // For example, "nak=0x10:d:2" becomes letter 'd', occurrence 2 and status 16. Letter 0 stands
    // for any command.
    FaultRule rule;
    rule.letter = anyCommand ? 0 : command[0];
    rule.occurrence = occurrence;
    rule.kind = kind->kind;
    switch (kind->kind) {
    case FaultKind::Nak: rule.status = static_cast<uint8_t>(*number); break;
    case FaultKind::WrongAck: rule.ackByte = static_cast<uint8_t>(*number); break;
    case FaultKind::ShortAnswer: rule.count = static_cast<uint32_t>(*number); break;
    case FaultKind::CorruptByte:
    case FaultKind::BadHexDigit:
    case FaultKind::WriteByteWrong: rule.offset = static_cast<uint32_t>(*number); break;
    // NoAnswer and WriteNotStored carry no number.
    default: break;
    }
    // Rules add up in the order given; an earlier one for the same command is not replaced.
    faults.rules.push_back(rule);
    return true;
}

}  // namespace lumvik::sim
