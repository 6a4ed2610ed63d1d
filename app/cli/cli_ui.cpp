/*
 * Talks to the user over three C streams, one of which may be holding a half-finished progress
 * bar. AddLine, ShowError and AskYesNo therefore start with EndProgress, and drawnPercent_ tells
 * it whether there is a bar to erase. An answer is read byte by byte, with WaitForInput before
 * each byte, so that the interrupt watch can end the wait.
 */
#include "app/cli/cli_ui.h"

#include <poll.h>

#include <QByteArray>
#include <cerrno>
#include <cctype>
#include <string>

namespace lumvik {

namespace {

constexpr int kBarWidth = 40;

std::string_view Trim(std::string_view s)
{
    // The cast matters: isspace is undefined for a negative char, which a UTF-8 byte can be.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

void PutUtf8Line(std::FILE* to, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), to);
    std::fputc('\n', to);
    std::fflush(to);
}

}  // namespace

bool IsYesAnswer(std::string_view answer)
{
    // Trimming also drops a carriage return, so "Ja\r" counts as Yes.
    std::string lower(Trim(answer));
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "y" || lower == "yes" || lower == "j" || lower == "ja";
}

TerminalUi::TerminalUi(Streams streams, bool assumeYes, bool progressBar)
    : streams_(streams), assumeYes_(assumeYes), progressBar_(progressBar)
{
}

TerminalUi::~TerminalUi() { EndProgress(); }

void TerminalUi::AddLine(const QString& line)
{
    EndProgress();
    PutUtf8Line(streams_.out, line);
}

bool TerminalUi::AskYesNo(const QString& text, QuestionKind, bool)
{
    // Only an explicit Yes goes on, whatever the dialog's default button
    // would have been: an empty line or the end of input is No.
    EndProgress();
    const QByteArray question = (text + QStringLiteral(" [j/n] ")).toUtf8();
    std::fwrite(question.constData(), 1, static_cast<std::size_t>(question.size()), streams_.err);
    if (assumeYes_) {
        // The assumed answer is echoed, so a captured log shows the question as answered.
        std::fputs("j\n", streams_.err);
        std::fflush(streams_.err);
        return true;
    }
    std::fflush(streams_.err);

    std::string answer;
    bool gotLine = false;
    for (int c; WaitForInput() && (c = std::fgetc(streams_.in)) != EOF;) {
        gotLine = true;
        if (c == '\n')
            break;
        answer.push_back(static_cast<char>(c));
    }
    if (!gotLine)
        std::fputc('\n', streams_.err);  // end of input: finish the question's line
    return IsYesAnswer(answer);
}

bool TerminalUi::WaitForInput()
{
    if (!watch_ || watch_->wakeDescriptor() < 0)
        return true;
    // poll sees only the descriptor, not bytes already in a stdio buffer; this works because
    // SetInterruptWatch made the input unbuffered.
    pollfd fds[2] = {{fileno(streams_.in), POLLIN, 0}, {watch_->wakeDescriptor(), POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return true;  // let the read itself report the failure
        // The stop is tested first, so it wins when an answer is ready at the same moment.
        if (fds[1].revents & POLLIN)
            return false;
        // Closed input also lands here, and the caller's fgetc then returns EOF.
        return true;
    }
}

void TerminalUi::SetInterruptWatch(InterruptWatch* watch)
{
    watch_ = watch;
    if (watch_)
        std::setvbuf(streams_.in, nullptr, _IONBF, 0);
}

void TerminalUi::WritePhaseChanged(bool writing)
{
    if (watch_)
        watch_->SetWritePhase(writing);
}

void TerminalUi::ShowError(const QString& text)
{
    EndProgress();
    PutUtf8Line(streams_.err, text);
}

void TerminalUi::SetProgressMaximum(int64_t maximum)
{
    maximum_ = maximum;
}

void TerminalUi::SetProgressPosition(int64_t position)
{
    if (!progressBar_ || maximum_ <= 0)
        return;
    DrawBar(position);
}

void TerminalUi::DrawBar(int64_t position)
{
    // The clamping keeps filled within 0 to kBarWidth; beyond it the count of dots would go
    // negative and wrap to a huge size.
    if (position < 0)
        position = 0;
    if (position > maximum_)
        position = maximum_;
    const int percent = static_cast<int>(position * 100 / maximum_);
    // Redraws only when the whole percent changes, however often a transfer reports its position.
    if (percent == drawnPercent_)
        return;
    drawnPercent_ = percent;
    // Position 512 of 2048 gives 25 percent, 10 hashes and 30 dots.
    const int filled = static_cast<int>(position * kBarWidth / maximum_);
    std::string bar = "\r[";
    bar.append(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    bar += "] " + std::to_string(percent) + " %";
    std::fputs(bar.c_str(), streams_.err);
    std::fflush(streams_.err);
}

void TerminalUi::EndProgress()
{
    if (drawnPercent_ < 0)
        return;
    // Carriage return, then erase to the end of the line.
    std::fputs("\r\033[K", streams_.err);
    std::fflush(streams_.err);
    // Forgetting the percent lets the next bar be drawn even if it starts at the same value.
    drawnPercent_ = -1;
}

}  // namespace lumvik
