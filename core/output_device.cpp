/*
 * Adapts an OutputFile to a write-only QIODevice; a write reports its full size, or -1 with the
 * file's error text.
 */
#include "core/output_device.h"

namespace lumvik {

OutputDevice::OutputDevice(OutputFile& file) : file_(file)
{
    QIODevice::open(QIODevice::WriteOnly);
}

qint64 OutputDevice::writeData(const char* data, qint64 size)
{
    if (!file_.Write(data, static_cast<std::size_t>(size))) {
        setErrorString(QString::fromStdString(file_.error()));
        return -1;
    }
    return size;
}

}  // namespace lumvik
