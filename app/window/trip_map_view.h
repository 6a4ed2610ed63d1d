#pragma once
// TripMapView: the selected trips on a plain map. Each trip's placed points
// as a line in Web Mercator, start points green, end points red, special
// points orange; with the repair preview on, the points a repair would drop
// crossed out. A latitude/longitude grid, a scale bar and a north arrow;
// fitted to the trips when they change, zoomed with the wheel and panned by
// dragging. Nothing is fetched: there are no tiles.

#include <QWidget>
#include <cstdint>
#include <vector>

#include "app/window/web_mercator.h"
#include "journal/journal.h"
#include "journal/repair_preview.h"

namespace lumvik {

class TripMapView : public QWidget {
    Q_OBJECT
public:
    explicit TripMapView(QWidget* parent = nullptr);

    // The trips (indexes into the journal's trips) to draw, fitted into view.
    // `marks` crosses out what a repair would drop; null: nothing crossed.
    void SetTrips(const Journal* journal, const std::vector<uint32_t>& trips, const RepairPreview* marks);

    const MapViewport& viewport() const { return viewport_; }
    std::size_t PointCount() const { return points_.size(); }
    std::size_t CrossedCount() const;

    QSize sizeHint() const override { return {420, 320}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct Point {
        MercatorPoint at;
        PointKind kind;
        bool crossed;
    };
    void FitToTrips();
    void PaintGrid(class QPainter& painter) const;
    void PaintScaleBar(class QPainter& painter) const;

    // The placed points of the trips, trip after trip; tripEnds_[k] is where
    // trip k's points end.
    std::vector<Point> points_;
    std::vector<uint32_t> tripEnds_;
    MapViewport viewport_;
    QPointF dragFrom_;
};

}  // namespace lumvik
