/*
 * Keeps a unit as one text file of key=value lines and four raw memory files, and rebuilds it from
 * them. Saving writes the text first and stops at the first file that fails. Loading also starts
 * with the text, because the family named there decides which identification array ident.bin fills
 * and how long it must be. The current line speed and the Navimotra flash pointer are not stored,
 * so a loaded unit is as if just plugged in.
 */
#include "sim/state_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace lumvik::sim {

namespace fs = std::filesystem;

namespace {

// Returns false so that a bool function can give its reason and fail in one statement.
bool SetError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
    return false;
}

bool WriteBytes(const fs::path& path, const uint8_t* data, std::size_t n, std::string* error)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
    f.close();
    // Tested after close, since buffered bytes may fail only when they are flushed. A failed open
    // leaves the stream failed too, so this one test covers it.
    if (!f)
        return SetError(error, "cannot write " + path.string());
    return true;
}

std::optional<std::vector<uint8_t>> ReadBytes(const fs::path& path, std::string* error)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        SetError(error, "cannot read " + path.string());
        return std::nullopt;
    }
    // The extra parentheses keep this from being read as a function declaration. An empty file
    // gives an empty vector, not an error.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return bytes;
}

std::string Trim(std::string s)
{
    const char* space = " \t\r\n";
    // For text of nothing but white space the search gives npos and everything is erased; the next
    // line then gets npos + 1, which is 0, and erases nothing more.
    s.erase(0, s.find_first_not_of(space));
    s.erase(s.find_last_not_of(space) + 1);
    return s;
}

// Decimal, or hexadecimal with 0x.
std::optional<unsigned long> ParseNumber(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    // Base 0 lets the prefix choose the base: "0x10" is 16, "16" is 16 and "010" is octal 8.
    const unsigned long v = std::strtoul(text.c_str(), &end, 0);
    // strtoul would accept a minus sign and wrap the value, so it is refused here. The end test
    // refuses leftovers as in "9600x", and errno a value too large.
    if (errno != 0 || *end != '\0' || text[0] == '-')
        return std::nullopt;
    return v;
}

}  // namespace

bool SaveUnitState(const fs::path& dir, const UnitState& s, std::string* error)
{
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        return SetError(error, "cannot create " + dir.string() + ": " + ec.message());

    std::ostringstream text;
    // The presence value is widened because a uint8_t would be written as a character.
    text << "# Virtual unit: family, USB identity and line speed. The memories are the .bin files.\n"
         << "family=" << (s.family == Family::Lumvik ? "lumvik" : "navimotra") << "\n"
         << "usb=" << (s.usb == UsbIdentity::Own ? "own" : "ftdi") << "\n"
         << "power-on-speed=" << s.powerOnBaud << "\n"
         << "only-at-own-speed=" << (s.answersOnlyAtUnitBaud ? "yes" : "no") << "\n"
         << "presence=" << static_cast<unsigned>(s.presenceAnswer) << "\n";
    const std::string t = text.str();
    if (!WriteBytes(dir / "unit.txt", reinterpret_cast<const uint8_t*>(t.data()), t.size(), error))
        return false;
    const bool lumvik = s.family == Family::Lumvik;
    return WriteBytes(dir / "ident.bin", lumvik ? s.ident.data() : s.navimotraIdent.data(),
                      lumvik ? s.ident.size() : s.navimotraIdent.size(), error) &&
           WriteBytes(dir / "flash.bin", s.flash.data(), s.flash.size(), error) &&
           WriteBytes(dir / "eeprom.bin", s.eeprom.data(), s.eeprom.size(), error) &&
           WriteBytes(dir / "id.bin", s.idBlock.data(), s.idBlock.size(), error);
}

std::optional<UnitState> LoadUnitState(const fs::path& dir, std::string* error)
{
    // A key missing from unit.txt keeps its default from UnitState, such as 9600 for the speed.
    UnitState s;
    std::ifstream text(dir / "unit.txt");
    if (!text) {
        SetError(error, "cannot read " + (dir / "unit.txt").string());
        return std::nullopt;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(text, line)) {
        ++lineNo;
        line = Trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        const auto eq = line.find('=');
        // Without a "=" the whole line becomes the key and the value is empty, which no branch
        // below accepts.
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = eq == std::string::npos ? "" : Trim(line.substr(eq + 1));
        bool ok = true;
        if (key == "family" && (value == "lumvik" || value == "navimotra"))
            s.family = value == "lumvik" ? Family::Lumvik : Family::Navimotra;
        else if (key == "usb" && (value == "own" || value == "ftdi"))
            s.usb = value == "own" ? UsbIdentity::Own : UsbIdentity::Ftdi;
        else if (key == "power-on-speed") {
            const auto v = ParseNumber(value);
            ok = v && *v > 0 && *v <= 4000000;
            s.powerOnBaud = ok ? static_cast<uint32_t>(*v) : 0;
        } else if (key == "only-at-own-speed" && (value == "yes" || value == "no"))
            s.answersOnlyAtUnitBaud = value == "yes";
        else if (key == "presence") {
            const auto v = ParseNumber(value);
            ok = v && *v <= 0xFF;
            s.presenceAnswer = ok ? static_cast<uint8_t>(*v) : 0;
        } else
            ok = false;
        if (!ok) {
            SetError(error, "unit.txt line " + std::to_string(lineNo) + ": cannot use \"" + line + "\"");
            return std::nullopt;
        }
    }
    s.unitBaud = s.powerOnBaud;

    auto ident = ReadBytes(dir / "ident.bin", error);
    auto flash = ReadBytes(dir / "flash.bin", error);
    auto eeprom = ReadBytes(dir / "eeprom.bin", error);
    auto id = ReadBytes(dir / "id.bin", error);
    if (!ident || !flash || !eeprom || !id)
        return std::nullopt;
    const bool lumvik = s.family == Family::Lumvik;
    const std::size_t identSize = lumvik ? s.ident.size() : s.navimotraIdent.size();
    // The copy below writes into a fixed array, so the size has to match exactly first.
    if (ident->size() != identSize) {
        SetError(error, "ident.bin must hold " + std::to_string(identSize) + " bytes");
        return std::nullopt;
    }
    std::copy(ident->begin(), ident->end(), lumvik ? s.ident.begin() : s.navimotraIdent.begin());
    if (id->size() != s.idBlock.size()) {
        SetError(error, "id.bin must hold " + std::to_string(s.idBlock.size()) + " bytes");
        return std::nullopt;
    }
    std::copy(id->begin(), id->end(), s.idBlock.begin());
    // The two memories are taken at whatever size their files have.
    s.flash = std::move(*flash);
    s.eeprom = std::move(*eeprom);
    return s;
}

}  // namespace lumvik::sim
