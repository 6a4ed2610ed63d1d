#include "link/tracing_link.h"

namespace lumvik {

TracingLink::TracingLink(std::unique_ptr<SerialLink> inner, const std::string& tracePath)
    : inner_(std::move(inner)), file_(std::fopen(tracePath.c_str(), "w")), start_(std::chrono::steady_clock::now())
{
}

TracingLink::~TracingLink()
{
    if (file_)
        std::fclose(file_);
}

void TracingLink::Line(const char* what, const uint8_t* bytes, std::size_t n)
{
    if (!file_)
        return;
    auto ms = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count();
    std::fprintf(file_, "%10.3f %s", static_cast<double>(ms) / 1000.0, what);
    for (std::size_t i = 0; i < n; ++i)
        std::fprintf(file_, " %02X", bytes[i]);
    std::fputc('\n', file_);
    std::fflush(file_);
}

bool TracingLink::FindAndOpen(uint32_t baud)
{
    bool ok = inner_->FindAndOpen(baud);
    if (file_) {
        std::fprintf(file_, "# open %s at %u bit/s\n", ok ? "ok" : "failed", baud);
        std::fflush(file_);
    }
    return ok;
}

void TracingLink::Close()
{
    if (file_ && inner_->IsOpen()) {
        std::fputs("# close\n", file_);
        std::fflush(file_);
    }
    inner_->Close();
}

std::size_t TracingLink::Read(uint8_t* dst, std::size_t n)
{
    std::size_t got = inner_->Read(dst, n);
    if (got > 0)
        Line("<", dst, got);
    return got;
}

bool TracingLink::Write(const uint8_t* src, std::size_t n)
{
    bool ok = inner_->Write(src, n);
    Line(ok ? ">" : "> (failed)", src, n);
    return ok;
}

void TracingLink::Note(const std::string& text)
{
    if (!file_)
        return;
    std::fprintf(file_, "# %s\n", text.c_str());
    std::fflush(file_);
}

bool TracingLink::SetBaud(uint32_t baud)
{
    bool ok = inner_->SetBaud(baud);
    if (file_) {
        std::fprintf(file_, "# speed %u bit/s%s\n", baud, ok ? "" : " refused");
        std::fflush(file_);
    }
    return ok;
}

}  // namespace lumvik
