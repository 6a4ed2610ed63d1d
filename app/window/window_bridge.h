#pragma once
// WindowBridge: the window's side of the OperationUi seam. Operations run on a
// worker thread and call it from there; it hands everything to the window's
// thread:
//  - log lines, clearing and progress go into a queue that the window drains
//    in small time slices (Deliver), so a burst of thousands of lines never
//    holds the event loop;
//  - a question or an error is shown as a standard message box on the
//    window's thread while the worker waits for the answer. Everything queued
//    before it is shown first.

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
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

    // --- the window's thread ---
    // Applies queued output until the queue is empty or `budget` has passed;
    // true when nothing is left. A zero budget delivers everything.
    bool Deliver(std::chrono::milliseconds budget);
    // The window is going away: questions not yet answered and all later ones
    // answer No, errors are no longer shown. Cannot be undone.
    void Abandon();
    void SetQuestionHook(QuestionHook hook) { questionHook_ = std::move(hook); }

    // The message boxes, as the window shows them.
    bool ShowQuestion(const QString& text, QuestionKind kind, bool defaultYes);
    void ShowErrorBox(const QString& text);

private:
    struct Item {
        enum Kind { Clear, Line, Maximum, Position } kind;
        QString text;
        int64_t value = 0;
    };
    // Runs `show` on the window's thread and waits for it (or for Abandon).
    bool RunOnWindowThread(std::function<bool()> show);
    void Push(Item item);
    void ApplyMaximum(int64_t maximum);
    void ApplyPosition(int64_t position);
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
};

}  // namespace lumvik
