#pragma once
// A user interface for tests: records what an operation shows and answers
// its questions from a script (an unscripted question answers No).

#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/operation_ui.h"

namespace lumvik::test {

struct Question {
    QString text;
    QuestionKind kind;
    bool defaultYes;
};

class RecordingUi : public OperationUi {
public:
    QStringList lines;
    std::vector<Question> questions;
    std::deque<bool> answers;  // consumed in order; an unscripted question answers No
    int clears = 0;
    int64_t progressMaximum = -1;
    int64_t progressPosition = -1;
    std::vector<int64_t> positions;  // every position, in order

    void ClearLog() override
    {
        ++clears;
        lines.clear();
    }
    void AddLine(const QString& line) override { lines.push_back(line); }
    bool AskYesNo(const QString& text, QuestionKind kind, bool defaultYes) override
    {
        questions.push_back({text, kind, defaultYes});
        if (answers.empty())
            return false;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    void ShowError(const QString& text) override { errors.push_back(text); }
    void WritePhaseChanged(bool writing) override { writePhases.push_back(writing); }
    void SetProgressMaximum(int64_t maximum) override { progressMaximum = maximum; }
    void SetProgressPosition(int64_t position) override
    {
        progressPosition = position;
        positions.push_back(position);
    }

    QStringList errors;
    QList<bool> writePhases;
};

}  // namespace lumvik::test
