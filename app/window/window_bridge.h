#pragma once
// WindowBridge: the window's side of the OperationUi seam. Operations run on a
// worker thread and call it from there; it hands everything to the window's
// thread:
//  - log lines, clearing and progress go into a queue that the window drains
//    in small time slices (Deliver), so a burst of thousands of lines never
//    holds the event loop;
//  - a question or an error is shown as a standard message box on the
//    window's thread while the worker waits for the answer; while a
//    question is open the progress bar is empty and without text. Everything queued
//    before it is shown first. While the window asks a question of its own
//    (HoldBoxes) the operation's boxes wait unseen; once the operation is to
//    stop its questions answer No without being shown (DeclineQuestions);
//  - the offer to undo an interrupted earlier write is a box with "Undo now"
//    and "Continue"; Undo now is also signalled to the window (UndoRequested),
//    which runs the undo once the operation has ended;
//  - the beginning and end of a write phase reach the window as WritingChanged,
//    and the progress bar names the phase ("Reading 45%", "Writing 10%");
//  - a value the operation needs from the window's controls is read on the
//    window's thread while the worker waits (CallOnWindowThread).

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/catalogue.h"
#include "core/operation_ui.h"

class QPlainTextEdit;
class QProgressBar;
class QWidget;

namespace lumvik {

class WindowBridge : public QObject, public OperationUi {
    Q_OBJECT
public:
    // Answers a question instead of a message box (a benchmark or a scripted
    // run); it is called on the window's thread.
    using QuestionHook = std::function<bool(const QString& text, QuestionKind kind, bool defaultYes)>;

    WindowBridge(QPlainTextEdit* log, QProgressBar* progress, QWidget* dialogParent, const Catalogue& catalogue);
    ~WindowBridge() override;

    // --- OperationUi, called by the operation's thread ---
    void ClearLog() override;
    void AddLine(const QString& line) override;
    bool AskYesNo(const QString& text, QuestionKind kind, bool defaultYes) override;
    void ShowError(const QString& text) override;
    void SetProgressMaximum(int64_t maximum) override;
    void SetProgressPosition(int64_t position) override;
    void WritePhaseChanged(bool writing) override;
    void SetProgressPhase(ProgressPhase phase) override;
    bool OfferUndo(const QString& text) override;
    bool OffersUndoButton() const override { return true; }

    // --- the window's thread ---
    // The progress bar empty and reading: at rest without a text, for an
    // operation beginning with its percentage.
    void ResetProgress(bool showText);
    // Applies queued output until the queue is empty or `budget` has passed;
    // true when nothing is left. A zero budget delivers everything.
    bool Deliver(std::chrono::milliseconds budget);
    // The window is going away: questions not yet answered and all later ones
    // answer No, errors are no longer shown. Cannot be undone.
    void Abandon();
    void SetQuestionHook(QuestionHook hook) { questionHook_ = std::move(hook); }

    // Called by the operation's thread: runs `fn` on the window's thread and
    // waits until it has run. False when the window was abandoned first;
    // `fn` may then still run later, so it must own what it writes to.
    bool CallOnWindowThread(std::function<void()> fn);

    // A line of the window's own at the end of the log pane, shown at once
    // and again after the operation clears the pane, until ClearNote.
    void ShowNote(const QString& line);
    void ClearNote() { note_.clear(); }

    // Boxes the operation asks for from now on wait unseen (the operation
    // waits with them) until ReleaseBoxes shows them, in order.
    void HoldBoxes();
    void ReleaseBoxes();
    // On: the operation's questions, held ones included, answer No without
    // being shown; errors are still shown.
    void DeclineQuestions(bool on);
    // A box of the operation is open.
    bool ShowingBox() const { return boxesOpen_ > 0; }
    // A box of the operation waits unseen.
    bool HoldingBox() const { return !held_.empty(); }

    // The message boxes, as the window shows them.
    bool ShowQuestion(const QString& text, QuestionKind kind, bool defaultYes);
    void ShowErrorBox(const QString& text);
    // True for Undo now.
    bool ShowUndoOffer(const QString& text);

signals:
    // The operation has entered (true) or left (false) a write phase.
    void WritingChanged(bool writing);
    // Undo now was chosen in the offer to undo an interrupted write.
    void UndoRequested();

private:
    struct Item {
        enum Kind { Clear, Line, Maximum, Position, Phase } kind;
        QString text;
        int64_t value = 0;
    };
    // One box the operation waits for.
    struct Exchange {
        bool done = false;
        bool answer = false;
    };
    struct Box {
        std::function<bool()> show;
        std::shared_ptr<Exchange> exchange;
        bool question = false;
    };
    // Runs `show` on the window's thread and waits for it (or for Abandon).
    // A question answers No when questions are declined.
    bool RunOnWindowThread(std::function<bool()> show, bool question);
    // On the window's thread: answers, holds or shows the box.
    void Dispatch(const Box& box);
    void Present(const Box& box);
    void Answer(const Box& box, bool answer);
    void Push(Item item);
    void ApplyMaximum(int64_t maximum);
    void ApplyPosition(int64_t position);
    void ApplyPhase(ProgressPhase phase);
    void AppendLines(const QStringList& lines);

    QPlainTextEdit* log_;
    QProgressBar* progress_;
    QWidget* dialogParent_;
    const Catalogue& catalogue_;
    QuestionHook questionHook_;

    std::mutex mutex_;
    std::condition_variable answered_;
    std::vector<Item> incoming_;  // filled by the worker, guarded by mutex_
    bool abandoned_ = false;      // guarded by mutex_
    std::deque<Item> pending_;    // window thread only
    qsizetype linesInLog_ = 0;    // window thread only
    QString note_;                // window thread only
    bool holding_ = false;        // window thread only
    bool declining_ = false;      // window thread only
    std::vector<Box> held_;       // window thread only
    int boxesOpen_ = 0;           // window thread only
};

}  // namespace lumvik
