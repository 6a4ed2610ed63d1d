#pragma once
// The only way an operation talks to the user: the window, the command-line
// front end and the tests each implement this.

#include <QString>

#include "device/progress_sink.h"

namespace lumvik {

enum class QuestionKind { Warning, Confirmation };

class OperationUi : public ProgressSink {
public:
    // Removes every line of the report.
    virtual void ClearLog() = 0;
    // Adds one line at the end of the report.
    virtual void AddLine(const QString& line) = 0;
    // A Yes/No question; true only for Yes. `defaultYes` names the default
    // button (the one Enter takes); Escape and closing always answer No.
    virtual bool AskYesNo(const QString& text, QuestionKind kind, bool defaultYes) = 0;
    // The standard error display (a message box, standard error).
    virtual void ShowError(const QString& text) = 0;
};

}  // namespace lumvik
