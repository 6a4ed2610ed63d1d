#pragma once
// The operations' user interface on a terminal: report lines on standard
// output, questions on standard error answered from standard input (or all
// answered Yes), and a progress bar on standard error while a long transfer
// runs, drawn only when standard error is a terminal.

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "app/cli/interrupt_watch.h"
#include "core/operation_ui.h"

namespace lumvik {

// True for the answers that mean Yes: y, yes, j, ja in any case, with
// surrounding blanks ignored.
bool IsYesAnswer(std::string_view answer);

class TerminalUi : public OperationUi {
public:
    struct Streams {
        std::FILE* out = stdout;  // report lines
        std::FILE* err = stderr;  // questions, errors, progress bar
        std::FILE* in = stdin;    // answers
    };

    TerminalUi(Streams streams, bool assumeYes, bool progressBar);
    ~TerminalUi() override;

    // Each report line goes out at once; a report on a terminal is never
    // cleared, every run starts on a fresh page of output.
    void ClearLog() override {}
    void AddLine(const QString& line) override;
    bool AskYesNo(const QString& text, QuestionKind kind, bool defaultYes) override;
    void ShowError(const QString& text) override;
    void WritePhaseChanged(bool writing) override;
    void SetProgressMaximum(int64_t maximum) override;
    void SetProgressPosition(int64_t position) override;

    // Removes a progress bar that is still drawn.
    void EndProgress();

    // Ties the interface to the interrupt watcher: write phases are reported
    // to it, and a question waiting for an answer ends (as No) when it asks
    // the operation to stop. Standard input is then read unbuffered.
    void SetInterruptWatch(InterruptWatch* watch);

private:
    void DrawBar(int64_t position);
    // Waits until standard input has something or a stop was asked for
    // (false).
    bool WaitForInput();

    Streams streams_;
    bool assumeYes_;
    bool progressBar_;
    int64_t maximum_ = 0;
    int drawnPercent_ = -1;  // -1: no bar on the screen
    InterruptWatch* watch_ = nullptr;
};

}  // namespace lumvik
