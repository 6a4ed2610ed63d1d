#pragma once
// Where long transfers report how far they are: a position out of a maximum.
// The window's progress bar, the command line's bar and tests implement it.

#include <cstdint>

namespace lumvik {

// What the transfer being counted does; a bar may name it. Building: the
// work on what was read, after the transfer (the journal's build).
enum class ProgressPhase { Reading, Writing, Sending, Building, Printing };

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void SetProgressMaximum(int64_t maximum) = 0;
    virtual void SetProgressPosition(int64_t position) = 0;
    // Told when the counted transfer changes kind; reading until then. A
    // write phase (OperationUi::WritePhaseChanged) counts as writing.
    virtual void SetProgressPhase(ProgressPhase /*phase*/) {}
};

}  // namespace lumvik
