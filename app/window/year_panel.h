#pragma once
// The year's figures of the chosen unit, as `lumvik-cli journal summary
// --year` gives them (the same lines): odometer at the year's start and
// end, business and private km, private occasions and km against their
// limits, business km against the threshold, the allowance, what is still
// missing, and where GPS and odometer disagree. "Print year report…" writes
// the year's logbook report as a PDF on a thread of its own, with its pages
// as progress and Cancel; the file changes only once the report is whole.

#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "app/window/logbook_access.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace lumvik {

class YearPanel : public QWidget {
    Q_OBJECT
public:
    // `chooseFile`: the report's file; empty: the save dialog.
    YearPanel(LogbookAccess access, std::function<QString()> chooseFile, QWidget* parent = nullptr);
    ~YearPanel() override;

    // The unit and archive as the journal window now has them; the figures read again.
    void SetAccess(LogbookAccess access);
    void SetYear(int year);
    // Reads the archive again and shows the year's lines.
    void Reload();
    QString FiguresText() const;
    // Asks for a file and writes the year's report to it.
    void PrintReport();
    void CancelReport();
    bool Printing() const { return worker_.joinable() && !finished_; }
    QString StatusText() const;

protected:
    void showEvent(QShowEvent* event) override;

signals:
    // A report has been written, stopped or has failed (StatusText says which).
    void ReportDone();

private:
    void ReportEnded(int outcome, const QString& path, const QString& error);
    void ShowProgress(int done, int pages);
    void UpdateControls();

    LogbookAccess access_;
    std::function<QString()> chooseFile_;
    QSpinBox* year_ = nullptr;
    QLabel* unit_ = nullptr;
    QPlainTextEdit* figures_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    std::jthread worker_;
    bool finished_ = true;
    bool yearChosen_ = false;
    bool placed_ = false;  // centred on the journal window once  // until then the year of the unit's latest trip
};

}  // namespace lumvik
