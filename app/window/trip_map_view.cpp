/*
 * Turns the window's trip lists and mouse input into drawing requests and paints whatever picture
 * has come back last. A change to the journal, marks, trips, places or view ends in Redraw, which
 * numbers a request and hands it to the renderer; the renderer's callback queues TakePicture,
 * which stores the answer and asks for a repaint. Painting therefore never waits for tracks:
 * paintEvent moves and scales the stored picture to the present viewport. The viewport gets its
 * pixel size only in FitTo, so a resize has to pass through there before the next request.
 */
#include "app/window/trip_map_view.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace lumvik {

namespace {

constexpr double kFitMargin = 24;
// A single point is shown about 2 km across.
constexpr double kPointSpan = 2000.0 / 40075016.686;
// How near the pointer must come to a track to pick it, and how far a press
// may move and still be a click.
constexpr double kPickPixels = 6;
constexpr double kClickSlop = 4;
// Room kept between grid labels.
constexpr double kLabelGap = 3;

const TrackStyle kShownStyle{QColor(0x1f, 0x5f, 0xb4), 2, true};
const TrackStyle kContextStyle{QColor(0xa9, 0xbe, 0xd8), 1, false};

// 1, 2 or 5 times a power of ten, at most `limit`.
double NiceBelow(double limit)
{
    // The limit must be above zero, since the logarithm of zero is not finite. For 0.03 the power
    // is 0.01; 0.05 is too large and 0.02 is returned.
    const double power = std::pow(10.0, std::floor(std::log10(limit)));
    for (const double m : {5.0, 2.0, 1.0})
        if (m * power <= limit)
            return m * power;
    // Reached when rounding in the logarithm leaves the power itself slightly above the limit.
    return power;
}

// One past the last record of trip `k`. The last trip has no successor, so its track runs to the
// end of the records; `k` must be a trip of this journal.
std::size_t NextTrackStart(const Journal& journal, uint32_t k)
{
    return k + 1 < journal.TripCount() ? journal.tripStarts[k + 1] : journal.records.size();
}

}  // namespace

TripMapView::TripMapView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tripMap"));
    setMinimumSize(200, 160);
    setCursor(Qt::OpenHandCursor);
    // The renderer's callback only queues the call, so TakePicture runs later in the widget's own
    // thread and may touch its members without a lock.
    renderer_ = std::make_unique<MapRenderer>(
        [this] { QMetaObject::invokeMethod(this, &TripMapView::TakePicture, Qt::QueuedConnection); });
}

TripMapView::~TripMapView()
{
    renderer_.reset();  // the worker ends before the widget goes
}

// Trip lists are indexes into the journal, so the old lists and the old picture go with the old
// journal. The map then shows the default view with no trips until SetTrips is called.
void TripMapView::SetJournal(std::shared_ptr<const Journal> journal, std::shared_ptr<const RepairPreview> marks)
{
    journal_ = std::move(journal);
    marks_ = std::move(marks);
    all_.reset();
    selected_.reset();
    fitted_.reset();
    picture_.reset();
    FitTo(nullptr);
    Redraw();
}

void TripMapView::SetMarks(std::shared_ptr<const RepairPreview> marks)
{
    marks_ = std::move(marks);
    Redraw();
}

void TripMapView::SetTrips(std::vector<uint32_t> all, std::vector<uint32_t> selected, Fit fit)
{
    // The same trips keep their list, so the worker keeps what it made of them.
    if (!all_ || *all_ != all)
        all_ = std::make_shared<const std::vector<uint32_t>>(std::move(all));
    // Compares contents and order. Sharing the pointer makes Shown() the same list whether all
    // trips are selected or none, so a picture of either still counts as being of the shown trips
    // in TripAt.
    if (selected == *all_)
        selected_ = all_;  // every trip selected: drawn as the table's trips are
    else if (!selected_ || *selected_ != selected)
        selected_ = std::make_shared<const std::vector<uint32_t>>(std::move(selected));
    // With Fit::Keep the view stays where it is, and `fitted_` still names the trips of the last
    // fit.
    if (fit == Fit::ToShown)
        FitTo(Shown());
    Redraw();
}

void TripMapView::FitToSelection()
{
    if (HasSelection()) {
        FitTo(selected_);
        Redraw();
    }
}

void TripMapView::FitToAll()
{
    FitTo(all_);
    Redraw();
}

// The locale touches only the grid and scale bar texts, which are painted here, so a repaint is
// enough and no new picture is asked for.
void TripMapView::SetLocale(const QLocale& locale)
{
    locale_ = locale;
    update();
}

void TripMapView::SetPlaces(std::vector<Place> places)
{
    places_ = std::make_shared<const std::vector<Place>>(std::move(places));
    Redraw();
}

GeoPoint TripMapView::PositionAt(const QPointF& at) const
{
    const MercatorPoint p = viewport_.ToWorld(at);
    return {LatitudeOf(p), LongitudeOf(p)};
}

// Counts records, not trips. Records without a valid position are left out, and the scan covers
// the whole track of each shown trip on every call.
std::size_t TripMapView::PointCount() const
{
    std::size_t count = 0;
    if (journal_ && Shown())
        for (const uint32_t k : *Shown())
            for (std::size_t i = journal_->tripStarts[k]; i < NextTrackStart(*journal_, k); ++i)
                count += IsValidPosition(journal_->records[i].latitude(), journal_->records[i].longitude());
    return count;
}

// The marks are looked up by record index, so they must have been made for the journal that is set
// now. Without marks the count is 0.
std::size_t TripMapView::CrossedCount() const
{
    std::size_t count = 0;
    if (journal_ && marks_ && Shown())
        for (const uint32_t k : *Shown())
            for (std::size_t i = journal_->tripStarts[k]; i < NextTrackStart(*journal_, k); ++i)
                count += IsValidPosition(journal_->records[i].latitude(), journal_->records[i].longitude()) &&
                         !marks_->Kept(i);
    return count;
}

bool TripMapView::TracksDrawn() const
{
    return picture_ && picture_->generation == generation_;
}

// The selected trips first, then the faint ones beneath them.
std::optional<uint32_t> TripMapView::TripAt(const QPointF& at) const
{
    // The lists are compared by pointer, not contents: after another selection the old picture's
    // tracks no longer answer, until a picture of the new list arrives. A mere pan or zoom keeps
    // the list, and since the search uses the present viewport, picking goes on working over a
    // moved picture.
    if (!picture_ || picture_->shown != Shown())
        return std::nullopt;
    std::optional<uint32_t> trip;
    if (picture_->shownTracks)
        trip = TripNear(*picture_->shownTracks, viewport_, at, kPickPixels);
    if (!trip && picture_->contextTracks)
        trip = TripNear(*picture_->contextTracks, viewport_, at, kPickPixels);
    return trip;
}

// Remembers the trips for the next resize and brings the viewport to the widget's size first,
// because the fit depends on it. With no journal, no trips or no bounds it shows the full world
// width and the middle 80 percent of its height, 0.1 to 0.9.
void TripMapView::FitTo(const TripList& trips)
{
    fitted_ = trips;
    viewport_.SetSize(size());
    const auto bounds = journal_ && trips ? TripBounds(*journal_, *trips) : std::nullopt;
    if (!bounds)
        viewport_.Fit({0, 0.1}, {1, 0.9}, kFitMargin);
    else
        viewport_.Fit(bounds->first, bounds->second, kFitMargin, kPointSpan);
}

// Asks the worker for the tracks at the present view.
void TripMapView::Redraw()
{
    MapRenderer::Request request;
    // Each request gets a new number, which is how TracksDrawn tells a current picture from an
    // overtaken one.
    request.generation = ++generation_;
    request.journal = journal_;
    request.marks = marks_;
    request.shown = Shown();
    // The rest of the table's trips beneath the selection, unless it is all of them.
    if (HasSelection() && all_ && all_->size() > selected_->size())
        request.context = all_;
    request.viewport = viewport_;
    request.pixelRatio = devicePixelRatioF();
    request.contextStyle = kContextStyle;
    request.shownStyle = kShownStyle;
    request.places = places_;
    renderer_->Ask(std::move(request));
    // Repaints at once with the stored picture fitted to the new view; the new tracks follow
    // through TakePicture.
    update();
}

void TripMapView::TakePicture()
{
    std::optional<MapRenderer::Picture> picture = renderer_->Take();
    if (!picture)
        return;
    // An overtaken picture is still stored, as it is nearer to the present view than the one
    // before. With request 7 pending, picture 6 is shown scaled, but TracksReady waits for number
    // 7.
    picture_ = std::move(picture);
    update();
    if (TracksDrawn())
        emit TracksReady();
}

// The menu spot is stored before the event goes on to QWidget, so it is set by the time an action
// of the menu runs.
bool TripMapView::event(QEvent* event)
{
    // The menu's actions (a place added here) need the spot it was opened on.
    if (event->type() == QEvent::ContextMenu)
        menuAt_ = PositionAt(static_cast<QContextMenuEvent*>(event)->pos());
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::optional<uint32_t> trip = TripAt(help->pos());
        if (trip && describe_)
            QToolTip::showText(help->globalPos(), describe_(*trip), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// Fits again to the last fitted trips, so panning or zooming done since that fit is not carried
// over a resize.
void TripMapView::resizeEvent(QResizeEvent*)
{
    FitTo(fitted_);
    Redraw();
}

void TripMapView::wheelEvent(QWheelEvent* event)
{
    // An exponent makes wheel steps multiply: a usual notch of 120 gives a factor of about 1.2,
    // two half notches of 60 give the same together, and a notch back undoes it.
    viewport_.ZoomAt(event->position(), std::pow(1.0015, event->angleDelta().y()));
    Redraw();
    event->accept();
}

void TripMapView::mousePressEvent(QMouseEvent* event)
{
    pressAt_ = dragFrom_ = event->position();
    dragged_ = false;
}

void TripMapView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPointF moved = event->position() - pressAt_;
    // The distance is the sum of both axes: 3 across and 1 down is 4 and still a click, 3 and 2
    // starts a drag. Once begun, a drag stays one even if the pointer returns to the press.
    if (!dragged_ && std::abs(moved.x()) + std::abs(moved.y()) <= kClickSlop)
        return;
    dragged_ = true;
    // On the first step `dragFrom_` is still the press point, so the pixels held back by the click
    // threshold are made up and the ground stays under the pointer.
    viewport_.Pan(event->position() - dragFrom_);
    dragFrom_ = event->position();
    Redraw();
}

void TripMapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || dragged_)
        return;
    if (const std::optional<uint32_t> trip = TripAt(event->position()))
        emit TripClicked(*trip);
}

// Grid lines about five across the wider span, each labelled at the edge
// unless the label would touch another or the scale bar or north arrow.
void TripMapView::PaintGrid(QPainter& painter, const std::vector<QRectF>& reserved)
{
    const MercatorPoint topLeft = viewport_.ToWorld({0, 0});
    const MercatorPoint bottomRight = viewport_.ToWorld({static_cast<double>(width()), static_cast<double>(height())});
    const double west = LongitudeOf(topLeft), east = LongitudeOf(bottomRight);
    const double north = LatitudeOf(topLeft), south = LatitudeOf(bottomRight);
    // A span of 0.3 degrees gives 0.075, hence a step of 0.05. The floor of 1e-6 keeps the
    // logarithm in NiceBelow away from zero.
    const double step = NiceBelow(std::max({east - west, north - south, 1e-6}) / 4);
    // As many decimals as the step needs: 0.05 gives 2. The small subtraction keeps a step of 0.01
    // from getting a third decimal through rounding.
    const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    const auto text = [&](double degrees) { return locale_.toString(degrees, 'f', decimals) + QChar(0x00B0); };

    const QFont font(this->font().family(), 7);
    const QFontMetricsF metrics(font);
    std::vector<MapLabel> candidates;
    const QPen gridPen(QColor(0xc8, 0xd3, 0xdc), 1);
    painter.setPen(gridPen);
    // Starts at the first multiple of the step inside the view, so lines stay on round degrees
    // while panning: from 11.3 with step 2 the first is 12.
    for (double lon = std::ceil(std::max(west, -180.0) / step) * step; lon <= east && lon <= 180; lon += step) {
        const double x = viewport_.ToScreen(Project(0, lon)).x();
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
        const QString label = text(lon);
        candidates.push_back({label, QRectF(x + 2, 1, metrics.horizontalAdvance(label), metrics.height())});
    }
    for (double lat = std::ceil(std::max(south, -85.0) / step) * step; lat <= north && lat <= 85; lat += step) {
        const double y = viewport_.ToScreen(Project(lat, 0)).y();
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
        const QString label = text(lat);
        candidates.push_back({label, QRectF(2, y - 1 - metrics.height(), metrics.horizontalAdvance(label), metrics.height())});
    }

    labels_.clear();
    // Room is given in order: corner marks first, then longitude labels, then latitude labels. A
    // label that is cut off or too close to an earlier one is dropped, but its line stays.
    std::vector<QRectF> taken = reserved;
    const QRectF inside = QRectF(rect());
    for (const MapLabel& label : candidates) {
        const QRectF room = label.rect.adjusted(-kLabelGap, -kLabelGap, kLabelGap, kLabelGap);
        if (!inside.contains(label.rect) ||
            std::any_of(taken.begin(), taken.end(), [&](const QRectF& r) { return r.intersects(room); }))
            continue;
        taken.push_back(label.rect);
        labels_.push_back(label);
    }
    painter.setFont(font);
    painter.setPen(QColor(0x7a, 0x8a, 0x99));
    for (const MapLabel& label : labels_)
        painter.drawText(label.rect, Qt::AlignLeft | Qt::AlignVCenter, label.text);
}

// The scale bar at the bottom left; returns the room it takes.
QRectF TripMapView::PaintScaleBar(QPainter& painter) const
{
    // The Mercator scale changes with latitude, so the bar is measured for the middle of the view.
    const double latitude = LatitudeOf(viewport_.center());
    const double metresPerPixel = viewport_.MetresPerPixel(latitude);
    // At most 120 pixels long. At 7 metres a pixel the limit is 840 m, so the bar stands for 500 m
    // and is about 71 pixels long.
    const double metres = NiceBelow(metresPerPixel * 120);
    const double pixels = metres / metresPerPixel;
    const QString text = metres >= 1000 ? QStringLiteral("%1 km").arg(locale_.toString(metres / 1000))
                                        : QStringLiteral("%1 m").arg(locale_.toString(metres));
    const QPointF origin(12, height() - 14);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(origin, origin + QPointF(pixels, 0));
    painter.drawLine(origin, origin + QPointF(0, -5));
    painter.drawLine(origin + QPointF(pixels, 0), origin + QPointF(pixels, -5));
    const QFont font(this->font().family(), 8);
    painter.setFont(font);
    painter.drawText(origin + QPointF(4, -5), text);
    const QFontMetricsF metrics(font);
    const double textWidth = metrics.horizontalAdvance(text) + 4;
    return QRectF(origin.x() - 2, origin.y() - 5 - metrics.height(), std::max(pixels, textWidth) + 4, metrics.height() + 8);
}

// North is up: the arrow at the top right; returns the room it takes.
QRectF TripMapView::PaintNorthArrow(QPainter& painter) const
{
    const QPointF tip(width() - 18, 10);
    QPainterPath arrow;
    arrow.moveTo(tip);
    arrow.lineTo(tip + QPointF(6, 14));
    arrow.lineTo(tip + QPointF(-6, 14));
    arrow.closeSubpath();
    painter.fillPath(arrow, Qt::black);
    painter.setPen(Qt::black);
    painter.setFont(QFont(font().family(), 8));
    painter.drawText(QRectF(tip.x() - 8, tip.y() + 14, 16, 14), Qt::AlignCenter, QStringLiteral("N"));
    return QRectF(tip.x() - 9, 0, 18, tip.y() + 28);
}

void TripMapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xf3, 0xf1, 0xea));
    // The corner marks first, so that the grid labels give way to them;
    // the grid is drawn under the tracks.
    QImage marks(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, the image is painted in widget units while holding the screen's full
    // pixels.
    marks.setDevicePixelRatio(devicePixelRatioF());
    marks.fill(Qt::transparent);
    std::vector<QRectF> reserved;
    {
        // This painter must end before the image is drawn onto the widget, hence the inner block.
        QPainter over(&marks);
        reserved.push_back(PaintScaleBar(over));
        reserved.push_back(PaintNorthArrow(over));
    }
    PaintGrid(painter, reserved);

    if (picture_) {
        if (picture_->viewport.worldPixels() == viewport_.worldPixels() &&
            picture_->viewport.center().x == viewport_.center().x &&
            picture_->viewport.center().y == viewport_.center().y && picture_->viewport.size() == viewport_.size()) {
            painter.drawImage(QPointF(0, 0), picture_->image);
        } else {
            // The last picture moved and scaled to the present view until the new one is back.
            const double scale = viewport_.worldPixels() / picture_->viewport.worldPixels();
            // World origin in both views: an old picture point s now lies at now + (s - then) *
            // scale, and s = 0 gives the corner. With then -100, now -150 and scale 2 it lands at
            // 50.
            const QPointF then = picture_->viewport.ToScreen({0, 0}), now = viewport_.ToScreen({0, 0});
            const QPointF topLeft = now - then * scale;
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(topLeft, picture_->viewport.size() * scale), picture_->image);
        }
    }
    painter.drawImage(QPointF(0, 0), marks);
}

}  // namespace lumvik
