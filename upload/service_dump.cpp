/*
 * Takes a service dump apart into geometry, flash, EEPROM and flash index. The size alone decides
 * whether the input is a dump and which page size it has; the two readers differ in where the
 * bytes come from and share Complete for what is derived from them. ReadDumpFlash then serves
 * flash ranges from memory or, for a dump read on demand, from the file kept open in
 * DumpFlashFile. When a reader returns false, the caller's dump is as it was.
 */
#include "upload/service_dump.h"

#include <algorithm>
#include <array>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

#include "upload/memory_dump.h"

namespace lumvik {

// Owns the descriptor and closes it at the end, so copying is ruled out: two owners would close it
// twice. Copies of a ServiceDump share one object instead, and since pread takes its offset as an
// argument, their reads do not move a common file position.
class DumpFlashFile {
public:
    explicit DumpFlashFile(int fd) : fd_(fd) {}
    ~DumpFlashFile() { ::close(fd_); }
    DumpFlashFile(const DumpFlashFile&) = delete;
    DumpFlashFile& operator=(const DumpFlashFile&) = delete;

    // The first flash copy lies at the file's start.
    bool Read(uint32_t address, uint32_t count, uint8_t* destination) const
    {
        std::size_t done = 0;
        // pread may deliver fewer bytes than asked for, so the loop goes on from `done`. An end of
        // file before `count` bytes is a failure, and `destination` may then be partly filled.
        while (done < count) {
            const ssize_t got = ::pread(fd_, destination + done, count - done, static_cast<off_t>(address + done));
            if (got <= 0)
                return false;
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int fd_;
};

namespace {

// Smallest first, which gives ServiceDumpSizeList its order. The page sizes lead to different dump
// sizes, so a match is unambiguous: 528 × 8192 + 256 = 4325632 bytes.
constexpr std::array<uint16_t, 3> kPageSizes = {528, 1056, 4096};

// The geometry the unit with this page size announces (see ParseLumvikIdent).
Geometry GeometryForPageSize(uint16_t pageSize)
{
    Geometry g;
    if (pageSize == 4096)
        g = {4096, 4096, 0, 256};
    else
        g = {pageSize, 8192, 0, 128};
    g.flashSize = uint32_t{g.flashPageSize} * g.flashPageCount;
    return g;
}

// The page size of the unit whose dump has this many bytes.
std::optional<uint16_t> PageSizeForDumpSize(uint64_t size)
{
    for (uint16_t p : kPageSizes)
        if (ServiceDumpSize(p) == size)
            return p;
    return std::nullopt;
}

std::string NotADump(uint64_t size)
{
    return "not a service dump: " + std::to_string(size) +
           " bytes, a dump has one of these sizes: " + ServiceDumpSizeList();
}

// What follows from the flash and EEPROM once they are in place.
void Complete(ServiceDump& dump, std::string_view fileName)
{
    dump.eepromChecksAgree = VerifyEepromCheckBytes(dump.eeprom.bytes.data(), dump.geometry.eepromSize);
    dump.name = ParseDumpFileName(fileName);
    // A bad index does not fail the reading; it is recorded in indexValid and indexError. On
    // demand, `flash` holds just kFlashIndexBytes while the size passed is that of the whole
    // flash, so the parser must stay within those first bytes.
    dump.indexValid = ParseFlashIndex(dump.flash.data(), dump.geometry.flashSize, dump.index, dump.indexError);
}

}  // namespace

uint64_t ServiceDumpSize(uint16_t flashPageSize)
{
    if (std::find(kPageSizes.begin(), kPageSizes.end(), flashPageSize) == kPageSizes.end())
        return 0;
    return uint64_t{DumpFlashBytes(flashPageSize)} + EepromImage::kSize;
}

bool ReadServiceDump(std::span<const uint8_t> bytes, std::string_view fileName, ServiceDump& dump,
                     std::string& error)
{
    const std::optional<uint16_t> page = PageSizeForDumpSize(bytes.size());
    if (!page) {
        error = NotADump(bytes.size());
        return false;
    }
    dump = ServiceDump{};
    dump.geometry = GeometryForPageSize(*page);
    // A 4096-byte-page dump holds its 16 MiB of flash twice; the first copy counts.
    dump.flash.assign(bytes.begin(), bytes.begin() + dump.geometry.flashSize);
    // The offset is the dump's flash part, not geometry.flashSize: with 4096-byte pages the EEPROM
    // image starts at 33554432, behind both flash copies.
    std::copy_n(bytes.begin() + DumpFlashBytes(*page), EepromImage::kSize, dump.eeprom.bytes.begin());
    Complete(dump, fileName);
    return true;
}

bool ReadServiceDumpFile(const std::filesystem::path& path, ServiceDump& dump, std::string& error,
                         DumpFlashReading reading)
{
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        error = "cannot open " + path.string() + ": no such file";
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = "cannot open " + path.string() + ": not a regular file";
        return false;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = "cannot read " + path.string() + ": " + ec.message();
        return false;
    }
    const std::optional<uint16_t> page = PageSizeForDumpSize(size);
    if (!page) {
        error = NotADump(size);
        return false;
    }
    // Only the parts kept are read, straight into place: the second flash
    // copy of a 4096-byte-page dump is skipped.
    ServiceDump read;
    read.geometry = GeometryForPageSize(*page);
    const bool whole = reading == DumpFlashReading::Whole;
    read.flash.resize(whole ? read.geometry.flashSize : kFlashIndexBytes);
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(read.flash.data()), static_cast<std::streamsize>(read.flash.size())) ||
        !in.seekg(DumpFlashBytes(*page)) ||
        !in.read(reinterpret_cast<char*>(read.eeprom.bytes.data()), static_cast<std::streamsize>(EepromImage::kSize))) {
        error = "cannot read " + path.string();
        return false;
    }
    if (!whole) {
        // The descriptor passes to DumpFlashFile, which closes it; O_CLOEXEC keeps it from
        // programs this process starts.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = "cannot read " + path.string();
            return false;
        }
        read.flashFile = std::make_shared<const DumpFlashFile>(fd);
    }
    Complete(read, path.filename().string());
    dump = std::move(read);
    return true;
}

bool ReadDumpFlash(const ServiceDump& dump, uint32_t address, uint32_t count, uint8_t* destination)
{
    const uint32_t size = dump.geometry.flashSize;
    // Subtracting avoids a 32-bit overflow of address + count. In a flash of 4325376 bytes,
    // address 4325370 and count 10 give 6 bytes from the dump and 4 of 0xFF.
    const uint32_t inside = address < size ? std::min(count, size - address) : 0;
    std::fill(destination + inside, destination + count, uint8_t{0xFF});
    if (inside == 0)
        return true;
    if (dump.flashFile)
        return dump.flashFile->Read(address, inside, destination);
    if (address + inside > dump.flash.size())
        return false;
    std::copy_n(dump.flash.begin() + address, inside, destination);
    return true;
}

std::string ServiceDumpSizeList()
{
    std::string text;
    for (uint16_t p : kPageSizes) {
        if (!text.empty())
            text += ", ";
        text += std::to_string(ServiceDumpSize(p));
    }
    return text;
}

}  // namespace lumvik
