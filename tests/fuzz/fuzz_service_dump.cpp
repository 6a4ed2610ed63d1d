// The service dump reader over any bytes and any file name. The smallest dump
// is over 4 MB, so an input whose first byte is below 3 is laid into a dump of
// that geometry: the rest goes to the start of the flash (the index) and its
// last 256 bytes over the EEPROM. Any other input is read as it is, its
// bytes also tried as a file name.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "upload/service_dump.h"

using namespace lumvik;

namespace {

void Check(const std::vector<uint8_t>& bytes, std::string_view name)
{
    ServiceDump dump;
    std::string error;
    if (!ReadServiceDump(bytes, name, dump, error)) {
        if (error.empty())
            __builtin_trap();
        return;
    }
    if (ServiceDumpSize(dump.geometry.flashPageSize) != bytes.size() || dump.flash.size() != dump.geometry.flashSize)
        __builtin_trap();
    if (dump.indexValid) {
        for (int i = 0; i < dump.index.indexEntryCount; ++i)
            if (dump.index.entries[i].end >= dump.geometry.flashSize)
                __builtin_trap();
    } else if (dump.indexError.empty()) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const uint16_t kPageSizes[] = {528, 1056, 4096};
    const std::string_view name(reinterpret_cast<const char*>(data + 1), size - 1);
    ParseDumpFileName(name);
    if (data[0] < 3) {
        std::vector<uint8_t> bytes(ServiceDumpSize(kPageSizes[data[0]]), 0xFF);
        std::copy(data + 1, data + size, bytes.begin());
        const std::size_t tail = std::min<std::size_t>(size - 1, 256);
        std::copy(data + size - tail, data + size, bytes.end() - 256);
        Check(bytes, name);
    } else {
        Check(std::vector<uint8_t>(data, data + size), name);
    }
    return 0;
}
