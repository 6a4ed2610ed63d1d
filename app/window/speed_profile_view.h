#pragma once
// SpeedProfileView: one trip's average speed between consecutive points
// against the time since its start, as steps, with the lowest and highest
// allowed average speeds as dashed lines. Painted with QPainter: a profile
// has a few dozen steps.

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "journal/journal.h"
#include "journal/speed_profile.h"
#include "triplog/operations.h"

namespace lumvik {

class SpeedProfileView : public QWidget {
    Q_OBJECT
public:
    explicit SpeedProfileView(QWidget* parent = nullptr);

    // `title` heads the plot; `empty` is shown when there is no trip.
    void SetTexts(const QString& title, const QString& empty);
    void SetTrip(const Journal* journal, std::optional<std::size_t> trip, const RepairLimits& limits);
    const std::vector<SpeedStep>& steps() const { return steps_; }

    QSize sizeHint() const override { return {420, 160}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<SpeedStep> steps_;
    RepairLimits limits_;
    QString title_, empty_;
};

}  // namespace lumvik
