#pragma once
// SpeedProfileView: one trip's average speed between consecutive points
// against the time since its start, as steps, with the lowest and highest
// allowed average speeds as dashed lines whose labels keep clear of the
// steps; the time axis in minutes, hours or days as the trip's span reads
// best. Painted with QPainter: a profile has a few dozen steps.

#include <QLocale>
#include <QStringList>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "app/window/profile_layout.h"
#include "journal/journal.h"
#include "journal/speed_profile.h"
#include "triplog/operations.h"

namespace lumvik {

class SpeedProfileView : public QWidget {
    Q_OBJECT
public:
    explicit SpeedProfileView(QWidget* parent = nullptr);

    // `title` heads the plot; `empty` is shown when there is no trip.
    void SetTexts(const QString& title, const QString& empty, const TimeUnitTexts& units);
    void SetLocale(const QLocale& locale);
    void SetTrip(const Journal* journal, std::optional<std::size_t> trip, const RepairLimits& limits);
    const std::vector<SpeedStep>& steps() const { return steps_; }
    // As the last paint placed them: the steps' line, the limits' labels and
    // the time axis's labels.
    const QPolygonF& Line() const { return line_; }
    const std::vector<QRectF>& LimitLabels() const { return limitLabels_; }
    const QStringList& TimeLabels() const { return timeLabels_; }

    QSize sizeHint() const override { return {420, 160}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<SpeedStep> steps_;
    RepairLimits limits_;
    QString title_, empty_;
    TimeUnitTexts units_;
    QLocale locale_;
    QPolygonF line_;
    std::vector<QRectF> limitLabels_;
    QStringList timeLabels_;
};

}  // namespace lumvik
