/*
 * Carries a worker thread's calls to the window's thread along two paths. Output is queued in
 * incoming_ under the mutex; Deliver moves it to pending_ and applies it to the log pane and
 * progress bar. Boxes travel as queued events: RunOnWindowThread posts one and blocks, Dispatch
 * declines, holds or presents it, and Answer wakes the worker through the exchange they share.
 * Present drains the output first, which keeps lines and boxes in order. Abandon ends the waits,
 * so the worker does not stay blocked on a closing window.
 */
#include "app/window/window_bridge.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QStringList>
#include <algorithm>
#include <limits>
#include <memory>

namespace lumvik {

namespace {

// Lines appended to the log pane in one go; large enough that a burst costs
// few layout passes, small enough that one append stays well inside a slice.
constexpr int kLinesPerAppend = 200;

// The bar counts in int, the operation in 64 bits: 5,000,000,000 becomes 2,147,483,647 and -1
// becomes 0.
int ClampToInt(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, 0, std::numeric_limits<int>::max()));
}

}  // namespace

WindowBridge::WindowBridge(QPlainTextEdit* log, QProgressBar* progress, QWidget* dialogParent,
                           const Catalogue& catalogue)
    : log_(log), progress_(progress), dialogParent_(dialogParent), catalogue_(catalogue)
{
}

WindowBridge::~WindowBridge()
{
    Abandon();
}

void WindowBridge::Push(Item item)
{
    std::lock_guard lock(mutex_);
    // Progress moves many times per second; only the latest position of a run
    // of positions matters.
    if (item.kind == Item::Position && !incoming_.empty() && incoming_.back().kind == Item::Position) {
        // Merges only with the last item Deliver has not fetched yet: 10, 11, 12 become one 12,
        // but a line between two positions keeps them apart, so order holds.
        incoming_.back().value = item.value;
        return;
    }
    incoming_.push_back(std::move(item));
}

void WindowBridge::ClearLog()
{
    Push({Item::Clear, {}, 0});
}

void WindowBridge::AddLine(const QString& line)
{
    Push({Item::Line, line, 0});
}

void WindowBridge::SetProgressMaximum(int64_t maximum)
{
    Push({Item::Maximum, {}, maximum});
}

void WindowBridge::SetProgressPosition(int64_t position)
{
    Push({Item::Position, {}, position});
}

bool WindowBridge::AskYesNo(const QString& text, QuestionKind kind, bool defaultYes)
{
    // The text is captured by value because after Abandon this call returns while the posted box
    // may still run.
    return RunOnWindowThread([this, text, kind, defaultYes] { return ShowQuestion(text, kind, defaultYes); }, true);
}

void WindowBridge::ShowError(const QString& text)
{
    // Passed as no question, so DeclineQuestions does not suppress it; the returned true is
    // ignored.
    RunOnWindowThread(
        [this, text] {
            ShowErrorBox(text);
            return true;
        },
        false);
}

bool WindowBridge::OfferUndo(const QString& text)
{
    return RunOnWindowThread(
        [this, text] {
            const bool undo = ShowUndoOffer(text);
            // Emitted before Present answers, so a directly connected slot has run before the
            // worker goes on.
            if (undo)
                emit UndoRequested();
            return undo;
        },
        true);
}

void WindowBridge::SetProgressPhase(ProgressPhase phase)
{
    Push({Item::Phase, {}, static_cast<int64_t>(phase)});
}

void WindowBridge::WritePhaseChanged(bool writing)
{
    // In the queue, so the bar's text changes between the positions it belongs to.
    SetProgressPhase(writing ? ProgressPhase::Writing : ProgressPhase::Reading);
    // The signal is an event of its own, outside the output queue, so it can be emitted before
    // lines queued earlier are in the pane.
    QMetaObject::invokeMethod(this, [this, writing] { emit WritingChanged(writing); }, Qt::QueuedConnection);
}

// Must not be called on the window's thread: the wait would block the event loop that has to run
// the box.
bool WindowBridge::RunOnWindowThread(std::function<bool()> show, bool question)
{
    // Shared by the waiting worker and the posted event, so whichever finishes last still has a
    // valid object after Abandon.
    auto exchange = std::make_shared<Exchange>();
    {
        std::lock_guard lock(mutex_);
        if (abandoned_)
            return false;
    }
    QMetaObject::invokeMethod(
        this, [this, box = Box{std::move(show), exchange, question}] { Dispatch(box); }, Qt::QueuedConnection);

    std::unique_lock lock(mutex_);
    answered_.wait(lock, [&] { return exchange->done || abandoned_; });
    // The wait also ends on Abandon; without an answer the result is No.
    return exchange->done && exchange->answer;
}

bool WindowBridge::CallOnWindowThread(std::function<void()> fn)
{
    auto exchange = std::make_shared<Exchange>();
    {
        std::lock_guard lock(mutex_);
        if (abandoned_)
            return false;
    }
    QMetaObject::invokeMethod(
        this,
        [this, fn = std::move(fn), exchange] {
            // Runs before the lock is taken, because fn may reach code that locks mutex_, which is
            // not recursive.
            fn();
            std::lock_guard lock(mutex_);
            exchange->done = true;
            answered_.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(mutex_);
    answered_.wait(lock, [&] { return exchange->done || abandoned_; });
    return exchange->done;
}

void WindowBridge::Dispatch(const Box& box)
{
    // Declining is tested before holding, so a declined question never lands in held_, while an
    // error can still be held.
    if (box.question && declining_)
        Answer(box, false);
    else if (holding_)
        held_.push_back(box);
    else
        Present(box);
}

void WindowBridge::Present(const Box& box)
{
    // The box opens only after every line queued before it is in the log pane.
    Deliver(std::chrono::milliseconds::zero());
    // While a question waits nothing is being read or written: the bar is
    // empty and says nothing, and is as it was once the question is answered.
    const int value = progress_->value();
    const bool textShown = progress_->isTextVisible();
    if (box.question) {
        progress_->setValue(progress_->minimum());
        progress_->setTextVisible(false);
    }
    // A message box runs its own event loop, in which another box can be dispatched; a count stays
    // right where a flag would be cleared too early.
    ++boxesOpen_;
    const bool answer = box.show();
    --boxesOpen_;
    if (box.question) {
        progress_->setValue(value);
        progress_->setTextVisible(textShown);
    }
    Answer(box, answer);
}

void WindowBridge::Answer(const Box& box, bool answer)
{
    std::lock_guard lock(mutex_);
    box.exchange->answer = answer;
    box.exchange->done = true;
    // One condition variable serves all exchanges, so all waiters are woken and each tests its
    // own.
    answered_.notify_all();
}

void WindowBridge::HoldBoxes()
{
    holding_ = true;
}

void WindowBridge::ReleaseBoxes()
{
    holding_ = false;
    std::vector<Box> boxes;
    // Emptied before the events are posted: if HoldBoxes is called again before they run, Dispatch
    // puts the boxes back into held_.
    boxes.swap(held_);
    // Shown from the event loop, not from inside whatever released them.
    for (Box& box : boxes)
        QMetaObject::invokeMethod(this, [this, box = std::move(box)] { Dispatch(box); }, Qt::QueuedConnection);
}

void WindowBridge::DeclineQuestions(bool on)
{
    declining_ = on;
    if (!on)
        return;
    // Held questions are answered now, or the worker would wait on until ReleaseBoxes. Held errors
    // stay in the list.
    std::erase_if(held_, [this](const Box& box) {
        if (box.question)
            Answer(box, false);
        return box.question;
    });
}

void WindowBridge::ShowNote(const QString& line)
{
    // After everything the operation reported so far.
    Deliver(std::chrono::milliseconds::zero());
    // Set only after delivering: a queued Clear would otherwise write the note, and the next line
    // would write it again.
    note_ = line;
    AppendLines({line});
}

void WindowBridge::Abandon()
{
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    answered_.notify_all();
}

bool WindowBridge::ShowQuestion(const QString& text, QuestionKind kind, bool defaultYes)
{
    // The hook replaces questions only; errors and the undo offer still open real boxes.
    if (questionHook_)
        return questionHook_(text, kind, defaultYes);

    // Yes and No are Qt's own buttons, in the window's language.
    const bool warning = kind == QuestionKind::Warning;
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Question,
                    catalogue_.Text(warning ? Msg::DialogTitleWarning : Msg::DialogTitleConfirm), text,
                    QMessageBox::Yes | QMessageBox::No, dialogParent_);
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void WindowBridge::ShowErrorBox(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, catalogue_.Text(Msg::DialogTitleError), text,
                    QMessageBox::Ok, dialogParent_);
    box.exec();
}

bool WindowBridge::ShowUndoOffer(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, catalogue_.Text(Msg::DialogTitleWarning), text,
                    QMessageBox::Yes | QMessageBox::No, dialogParent_);
    // Only the captions change; the buttons keep their Yes and No identities, which the escape
    // button and the result test rely on.
    box.button(QMessageBox::Yes)->setText(catalogue_.Text(Msg::UndoNowButton));
    box.button(QMessageBox::No)->setText(catalogue_.Text(Msg::ContinueButton));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void WindowBridge::ApplyMaximum(int64_t maximum)
{
    progress_->setMaximum(std::max(ClampToInt(maximum), progress_->minimum()));
}

void WindowBridge::ApplyPosition(int64_t position)
{
    // QProgressBar ignores values outside its range, so an overrun is clamped: 120 of 100 shows a
    // full bar instead of leaving the old value.
    progress_->setValue(std::clamp(ClampToInt(position), progress_->minimum(), progress_->maximum()));
}

void WindowBridge::ApplyPhase(ProgressPhase phase)
{
    const Msg msg = phase == ProgressPhase::Writing    ? Msg::ProgressWriting
                      : phase == ProgressPhase::Sending  ? Msg::ProgressSending
                      : phase == ProgressPhase::Building ? Msg::ProgressBuildingJournal
                      : phase == ProgressPhase::Printing ? Msg::ProgressPrinting
                                                         : Msg::ProgressReading;
    progress_->setFormat(catalogue_.Text(msg));
}

void WindowBridge::ResetProgress(bool showText)
{
    progress_->setValue(progress_->minimum());
    progress_->setTextVisible(showText);
    ApplyPhase(ProgressPhase::Reading);
}

void WindowBridge::AppendLines(const QStringList& lines)
{
    // Each line is one block of the document; an empty line stays a line of
    // its own, also as the first one.
    QScrollBar* bar = log_->verticalScrollBar();
    // Read before inserting, which can raise the maximum; a reader who has scrolled up is not
    // pulled to the end.
    const bool followEnd = bar->value() == bar->maximum();
    QTextCursor cursor(log_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // A cleared document already has one empty block, which the first line fills. The count
    // decides, since a first line may itself be empty.
    if (linesInLog_ > 0)
        cursor.insertBlock();
    cursor.insertText(lines.join(QLatin1Char('\n')));
    cursor.endEditBlock();
    linesInLog_ += lines.size();
    if (followEnd)
        bar->setValue(bar->maximum());
}

bool WindowBridge::Deliver(std::chrono::milliseconds budget)
{
    {
        // Locked only while items are moved over, so the worker can go on queuing during the slow
        // widget updates.
        std::lock_guard lock(mutex_);
        for (Item& item : incoming_)
            pending_.push_back(std::move(item));
        incoming_.clear();
    }

    QElapsedTimer clock;
    clock.start();
    QStringList batch;
    while (!pending_.empty()) {
        // Tested between steps, so a batch of lines already begun is finished even if it overruns
        // the budget.
        if (budget.count() > 0 && clock.elapsed() >= budget.count())
            break;
        Item& item = pending_.front();
        switch (item.kind) {
        case Item::Clear:
            log_->clear();
            linesInLog_ = 0;
            pending_.pop_front();
            if (!note_.isEmpty())
                AppendLines({note_});
            break;
        case Item::Maximum:
            ApplyMaximum(item.value);
            pending_.pop_front();
            break;
        case Item::Position:
            ApplyPosition(item.value);
            pending_.pop_front();
            break;
        case Item::Phase:
            ApplyPhase(static_cast<ProgressPhase>(item.value));
            pending_.pop_front();
            break;
        case Item::Line:
            batch.clear();
            // Stops at the first item of another kind to keep the order; 450 lines in a row go in
            // as 200, 200 and 50.
            while (!pending_.empty() && pending_.front().kind == Item::Line && batch.size() < kLinesPerAppend) {
                batch.push_back(std::move(pending_.front().text));
                pending_.pop_front();
            }
            AppendLines(batch);
            break;
        }
    }
    // Output queued after the move above is still in incoming_ and is not counted here.
    return pending_.empty();
}

}  // namespace lumvik
