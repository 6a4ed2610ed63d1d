#pragma once
// The operations' user interface for benchmarks: keeps the last line, answers
// every question Yes, and prints only errors.

#include <cstdio>

#include "core/operation_ui.h"

namespace lumvik::bench {

class QuietUi : public OperationUi {
public:
    void ClearLog() override {}
    void AddLine(const QString& line) override { last = line; }
    bool AskYesNo(const QString&, QuestionKind, bool) override { return true; }
    void ShowError(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void SetProgressMaximum(int64_t) override {}
    void SetProgressPosition(int64_t) override {}
    QString last;
};

}  // namespace lumvik::bench
