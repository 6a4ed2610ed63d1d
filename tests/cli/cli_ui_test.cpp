// The terminal user interface: what goes to which stream, how answers are
// read, and when a progress bar is drawn.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/cli/cli_ui.h"

namespace lumvik {
namespace {

// Three in-memory streams standing in for standard output, error and input.
class Terminal {
public:
    // The text is copied into input_ first because fmemopen reads straight from that buffer, so
    // the bytes have to live as long as in_ does.
    explicit Terminal(const std::string& input = {}) : input_(input)
    {
        out_ = open_memstream(&outBuf_, &outSize_);
        err_ = open_memstream(&errBuf_, &errSize_);
        // An empty input opens /dev/null instead, since fmemopen may refuse a buffer of length
        // zero; the first read then meets end of input.
        in_ = input_.empty() ? std::fopen("/dev/null", "r") : fmemopen(input_.data(), input_.size(), "r");
    }
    ~Terminal()
    {
        // Closing comes before freeing: fclose still flushes into the memory stream's buffer and
        // may move it, and only afterwards does the buffer belong to the caller to free.
        std::fclose(out_);
        std::fclose(err_);
        std::fclose(in_);
        std::free(outBuf_);
        std::free(errBuf_);
    }
    // The streams hold the addresses of outBuf_, outSize_ and their error twins, so a copy would
    // close and free the same things twice.
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Lends the streams without giving up ownership, so a Terminal must be declared before the
    // TerminalUi that uses it.
    TerminalUi::Streams Streams() const { return {out_, err_, in_}; }
    std::string Out()
    {
        // The buffer pointer and size are only brought up to date by a flush or a close.
        std::fflush(out_);
        return std::string(outBuf_, outSize_);
    }
    std::string Err()
    {
        std::fflush(err_);
        return std::string(errBuf_, errSize_);
    }

private:
    std::string input_;
    char* outBuf_ = nullptr;
    std::size_t outSize_ = 0;
    char* errBuf_ = nullptr;
    std::size_t errSize_ = 0;
    std::FILE* out_ = nullptr;
    std::FILE* err_ = nullptr;
    std::FILE* in_ = nullptr;
};

TEST(TerminalUi, ReportLinesGoToStandardOutputAsUtf8)
{
    Terminal t;
    TerminalUi ui(t.Streams(), false, false);
    ui.ClearLog();
    ui.AddLine(QStringLiteral("Återställer körjournal..."));
    ui.AddLine(QStringLiteral("Klart!"));
    ui.ShowError(QStringLiteral("fel"));
    EXPECT_EQ(t.Out(), "\xC3\x85terst\xC3\xA4ller k\xC3\xB6rjournal...\nKlart!\n");
    EXPECT_EQ(t.Err(), "fel\n");
}

TEST(TerminalUi, AnswersAreReadOneLineAtATime)
{
    // Line by line: "ja" is yes, "n" no, "YES" yes, "  J " yes once trimmed, "kanske" and the
    // empty line no, and "y" yes although no newline follows it.
    Terminal t("ja\nn\nYES\n  J \nkanske\n\ny");
    TerminalUi ui(t.Streams(), false, false);
    const bool expected[] = {true, false, true, true, false, false, true, false};  // the last: end of input
    for (bool yes : expected)
        EXPECT_EQ(ui.AskYesNo(QStringLiteral("Fortsätta?"), QuestionKind::Warning, true), yes);
    EXPECT_TRUE(t.Out().empty());
    EXPECT_NE(t.Err().find("Forts\xC3\xA4tta?"), std::string::npos);
}

TEST(TerminalUi, AssumeYesAnswersWithoutReading)
{
    // The waiting "n" would turn the answer to false if it were read.
    Terminal t("n\n");
    TerminalUi ui(t.Streams(), true, false);
    EXPECT_TRUE(ui.AskYesNo(QStringLiteral("Radera?"), QuestionKind::Confirmation, false));
    EXPECT_NE(t.Err().find("Radera?"), std::string::npos);
}

TEST(TerminalUi, YesAnswers)
{
    for (const char* yes : {"y", "Y", "yes", "Yes", "j", "JA", " ja "})
        EXPECT_TRUE(IsYesAnswer(yes)) << yes;
    // The whole trimmed word has to match, so "jaa" fails despite its beginning and "y es" fails
    // for its inner space.
    for (const char* no : {"", "n", "nej", "no", "jaa", "y es", "1"})
        EXPECT_FALSE(IsYesAnswer(no)) << no;
}

TEST(TerminalUi, ProgressBarOnlyWhenEnabledAndGoneBeforeTheNextLine)
{
    // The inner block destroys the ui before the check, so its destructor must draw nothing
    // either.
    Terminal quiet;
    {
        TerminalUi ui(quiet.Streams(), false, false);
        ui.SetProgressMaximum(1000);
        ui.SetProgressPosition(500);
    }
    EXPECT_TRUE(quiet.Err().empty());

    Terminal shown;
    TerminalUi ui(shown.Streams(), false, true);
    ui.SetProgressPosition(0);  // no maximum yet: nothing to show
    EXPECT_TRUE(shown.Err().empty());
    ui.SetProgressMaximum(1000);
    ui.SetProgressPosition(500);
    ui.SetProgressPosition(501);  // the same percentage is not drawn again
    const std::string bar = shown.Err();
    EXPECT_NE(bar.find("50 %"), std::string::npos);
    // The first and last match coincide, so 500 and 501 of 1000 (50.0 and 50.1 percent) gave one
    // drawing.
    EXPECT_EQ(bar.find("50 %"), bar.rfind("50 %"));
    ui.AddLine(QStringLiteral("Klart!"));
    // Carriage return plus the erase-to-end-of-line sequence wipes the bar on the error stream,
    // while the report line itself goes to standard output.
    EXPECT_EQ(shown.Err(), bar + "\r\033[K");
    EXPECT_EQ(shown.Out(), "Klart!\n");
}

}  // namespace
}  // namespace lumvik
