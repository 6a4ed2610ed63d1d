#pragma once
// What every export format writes with: a buffered writer onto a stream and
// the texts of numbers, positions and times, made without the locale (a
// dot, no grouping, whatever the process's or the stream's locale) and
// without allocating per value.

#include <cstddef>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string_view>
#include <vector>

#include "journal/journal.h"

namespace lumvik {

// Collects text in a fixed block and hands it to the stream in large
// writes; a journal of a full area is over 100 MB of text.
class ExportWriter {
public:
    explicit ExportWriter(std::ostream& out) : out_(out) {}
    ~ExportWriter() { Flush(); }
    ExportWriter(const ExportWriter&) = delete;
    ExportWriter& operator=(const ExportWriter&) = delete;

    ExportWriter& operator<<(std::string_view text)
    {
        // Inline, so that a literal's copy is a few moves.
        if (text.size() <= sizeof buffer_ - used_) {
            std::memcpy(buffer_ + used_, text.data(), text.size());
            used_ += text.size();
            return *this;
        }
        return WriteLong(text);
    }
    ExportWriter& operator<<(char c)
    {
        Room(1);
        buffer_[used_++] = c;
        return *this;
    }
    // Room for `n` bytes (at most kMaxPiece) at Tail(); then Commit them.
    char* Tail(std::size_t n)
    {
        Room(n);
        return buffer_ + used_;
    }
    void Commit(char* end) { used_ = static_cast<std::size_t>(end - buffer_); }
    void Flush();

    // The text of the last date written ("2024-03-05"), by its day count
    // since 1970: a journal's times come in order, so most times repeat it.
    struct DateText {
        int64_t days = INT64_MIN;
        char text[10] = {};
    };
    DateText& lastDate() { return lastDate_; }

    static constexpr std::size_t kMaxPiece = 512;

private:
    ExportWriter& WriteLong(std::string_view text);
    void Room(std::size_t n)
    {
        if (used_ + n > sizeof buffer_)
            Flush();
    }

    std::ostream& out_;
    std::size_t used_ = 0;
    DateText lastDate_;
    char buffer_[1 << 16];
};

// The pieces below each write at most ExportWriter::kMaxPiece bytes.

void WriteInteger(ExportWriter& w, int64_t value);
// Fixed notation with `decimals` decimals; a value that rounds to zero has
// no sign.
void WriteFixed(ExportWriter& w, double value, int decimals);
// Degrees with 6 decimals, from the shortest decimal that reads back as the
// stored single float: 59.005f is "59.005000", not the float's exact
// 59.0050010681.
void WriteDegrees(ExportWriter& w, float value);
// 2024-03-05T07:10:00Z
void WriteIsoUtc(ExportWriter& w, int64_t utcSeconds);
// Local time with its UTC offset: 2024-03-05T08:10:00+01:00.
void WriteIsoLocal(ExportWriter& w, const JournalTime& time);

// A point of a trip's track: one with a valid position and time.
struct TrackPoint {
    int64_t utcSeconds;
    uint32_t record;  // index into Journal::records
};
// The trip's track points in time order (points of one time in log order),
// into `points`, which is reused from trip to trip: a track costs no
// allocation once the list has grown.
void CollectTrackPoints(const Journal& journal, const JournalTrip& trip, std::vector<TrackPoint>& points);

}  // namespace lumvik
