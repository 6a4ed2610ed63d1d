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
    // Told when a write phase begins and ends: in between the unit is being
    // written and the operation runs to its end whatever the user does.
    virtual void WritePhaseChanged(bool /*writing*/) {}
    // An earlier write to the connected unit was interrupted. True asks to
    // put the unit back now instead of going on with this operation; the
    // default only shows the text.
    virtual bool OfferUndo(const QString& text)
    {
        ShowError(text);
        return false;
    }
    // True when OfferUndo shows a button that undoes at once: its text then
    // points to that button instead of the command line.
    virtual bool OffersUndoButton() const { return false; }
};

}  // namespace lumvik
