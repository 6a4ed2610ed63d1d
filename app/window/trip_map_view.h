#pragma once
// TripMapView: the journal's trips on a plain map. The selected trips as
// lines in Web Mercator, start points green, end points red, special points
// orange; with the repair preview on, the points a repair would drop crossed
// out. The other trips of the table lie faintly beneath; with none selected
// those are what the map shows. A latitude/longitude grid labelled in the
// locale's numbers, a scale bar and a north arrow; zoomed with the wheel,
// panned by dragging, fitted to the selection or to every trip of the table.
// A click on a track names its trip (TripClicked), and the pointer resting
// on one shows what the describer says of it. The named places lie over
// the tracks as translucent circles with their names. Nothing is fetched:
// there are no tiles.
//
// The tracks are drawn on the map's worker thread (MapRenderer); until a
// picture for the present view is back, the last one is shown moved and
// scaled to it.

#include <QLocale>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/window/map_renderer.h"
#include "app/window/web_mercator.h"
#include "journal/journal.h"
#include "journal/repair_preview.h"

namespace lumvik {

// A grid label the map draws at its edge.
struct MapLabel {
    QString text;
    QRectF rect;
};

class TripMapView : public QWidget {
    Q_OBJECT
public:
    explicit TripMapView(QWidget* parent = nullptr);
    ~TripMapView() override;

    // The journal the trips are indexes into; `marks` crosses out what a
    // repair would drop, null: nothing crossed.
    void SetJournal(std::shared_ptr<const Journal> journal, std::shared_ptr<const RepairPreview> marks);
    void SetMarks(std::shared_ptr<const RepairPreview> marks);

    enum class Fit { ToShown, Keep };
    // `all`: the trips of the table; `selected`: those picked among them,
    // drawn over the rest. With Fit::ToShown the view fits the selected
    // trips, or every one when none is.
    void SetTrips(std::vector<uint32_t> all, std::vector<uint32_t> selected, Fit fit = Fit::ToShown);
    void FitToSelection();
    void FitToAll();
    bool HasSelection() const { return selected_ && !selected_->empty(); }

    void SetLocale(const QLocale& locale);
    // The named places, drawn as circles over the tracks.
    void SetPlaces(std::vector<Place> places);
    // The places the picture on screen holds, as the worker drew them.
    std::vector<DrawnPlace> DrawnPlaces() const { return picture_ ? picture_->places : std::vector<DrawnPlace>{}; }
    // Where the last context menu was asked for, on the ground.
    GeoPoint MenuPosition() const { return menuAt_; }
    // The ground under a widget point.
    GeoPoint PositionAt(const QPointF& at) const;
    // The text shown while the pointer rests on a trip's track.
    void SetDescriber(std::function<QString(uint32_t trip)> describe) { describe_ = std::move(describe); }

    const MapViewport& viewport() const { return viewport_; }
    // The placed points of the trips drawn in full (the selected ones, or
    // all when none is), and how many of them are crossed out.
    std::size_t PointCount() const;
    std::size_t CrossedCount() const;
    // The picture on screen is of the trips and the view as they are now.
    bool TracksDrawn() const;
    // The worker's processor time for the picture on screen.
    double LastDrawMs() const { return picture_ ? picture_->workMs : 0; }
    // The trip whose track passes under a widget point, once drawn.
    std::optional<uint32_t> TripAt(const QPointF& at) const;
    // The grid labels as the last paint placed them.
    const std::vector<MapLabel>& GridLabels() const { return labels_; }

    QSize sizeHint() const override { return {420, 320}; }

signals:
    void TripClicked(uint32_t trip);
    // A picture for the present view has arrived.
    void TracksReady();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    using TripList = MapRenderer::TripList;
    const TripList& Shown() const { return HasSelection() ? selected_ : all_; }
    void FitTo(const TripList& trips);
    void Redraw();
    void TakePicture();
    void PaintGrid(class QPainter& painter, const std::vector<QRectF>& reserved);
    QRectF PaintScaleBar(class QPainter& painter) const;
    QRectF PaintNorthArrow(class QPainter& painter) const;

    std::shared_ptr<const Journal> journal_;
    std::shared_ptr<const RepairPreview> marks_;
    TripList all_, selected_;
    TripList fitted_;  // the trips the view was last fitted to, for a resize
    MapViewport viewport_;
    QLocale locale_;
    std::function<QString(uint32_t)> describe_;
    std::vector<MapLabel> labels_;
    PlaceList places_;
    GeoPoint menuAt_;

    uint64_t generation_ = 0;
    std::optional<MapRenderer::Picture> picture_;
    std::unique_ptr<MapRenderer> renderer_;

    QPointF pressAt_, dragFrom_;
    bool dragged_ = false;
};

}  // namespace lumvik
