#pragma once
// An OutputFile as a Qt device, for what Qt paints into a file (the PDF
// report). Write-only and sequential; a failed write fails the device.

#include <QIODevice>

#include "core/output_file.h"

namespace lumvik {

class OutputDevice : public QIODevice {
public:
    // Open for writing at once; `file` must outlive the device.
    explicit OutputDevice(OutputFile& file);

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    OutputFile& file_;
};

}  // namespace lumvik
