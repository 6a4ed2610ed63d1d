/*
 * Paints map pictures on one worker thread, so the asking thread never waits for the drawing. Ask
 * leaves a request and wakes Run, which gets track sets and levels from Prepare, paints them with
 * the places over them, stores the picture and calls ready_; Take then collects it. The mutex
 * guards the waiting request, the finished picture and the quit flag, while the cached layers and
 * projection are touched by the worker alone. A newer request raises stop_, which makes Prepare
 * give up early.
 */
#include "app/window/map_renderer.h"

#include <QPainter>
#include <time.h>
#include <algorithm>

namespace lumvik {

namespace {

// The calling thread's processor time, for what a picture cost.
double ThreadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Levels a set keeps: enough for zooming in and out again.
constexpr std::size_t kLevelsKept = 6;
// Sets kept: the table's trips, a selection, and one more.
constexpr std::size_t kLayersKept = 3;

}  // namespace

MapRenderer::MapRenderer(std::function<void()> ready) : ready_(std::move(ready))
{
    // Started in the body, when the members Run uses have been constructed.
    thread_ = std::thread([this] { Run(); });
}

MapRenderer::~MapRenderer()
{
    {
        // Set under the lock, so the worker cannot check its condition, miss the wake-up and then
        // sleep for good. ready_ may still be called until the join returns, so what it uses must
        // outlive this object.
        std::lock_guard lock(mutex_);
        quit_ = true;
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void MapRenderer::Ask(Request request)
{
    {
        // A request not yet begun is replaced, so only the newest is drawn. Run clears stop_ under
        // this same lock as it takes a request, so a stop raised for a later one is not lost.
        std::lock_guard lock(mutex_);
        waiting_ = std::move(request);
        stop_ = true;
    }
    wake_.notify_one();
}

std::optional<MapRenderer::Picture> MapRenderer::Take()
{
    std::lock_guard lock(mutex_);
    // Moving out of an optional leaves it engaged, so without the reset a second call would return
    // an emptied picture instead of none.
    std::optional<Picture> picture = std::move(done_);
    done_.reset();
    return picture;
}

bool MapRenderer::Prepare(const Request& request, const TripList& trips, std::shared_ptr<const TrackSet>& set,
                          std::shared_ptr<const TrackLevel>& level)
{
    auto found = std::find_if(layers_.begin(), layers_.end(), [&](const Layer& l) {
        return l.journal == request.journal && l.marks == request.marks && l.trips == trips;
    });
    if (found == layers_.end()) {
        if (projectedJournal_ != request.journal) {
            // Forgotten before projecting, so that a projection stopped half way is not taken for
            // a complete one by the next request.
            projectedJournal_.reset();
            layers_.clear();
            projected_ = ProjectRecords(*request.journal, &stop_);
            if (stop_)
                return false;
            projectedJournal_ = request.journal;
        }
        auto made = std::make_shared<TrackSet>(
            MakeTrackSet(*request.journal, *trips, request.marks.get(), &stop_, &projected_));
        if (stop_)
            return false;
        // The front is the layer unused for longest, since a hit moves its layer to the back. Sets
        // and levels already handed out stay alive through their shared pointers.
        if (layers_.size() >= kLayersKept)
            layers_.erase(layers_.begin());
        layers_.push_back({request.journal, request.marks, trips, std::move(made), {}});
        found = std::prev(layers_.end());
    } else {
        // The latest used last.
        std::rotate(found, std::next(found), layers_.end());
        found = std::prev(layers_.end());
    }
    Layer& layer = *found;
    set = layer.set;
    const int wanted = LevelFor(request.viewport.worldPixels());
    if (auto cached = layer.levels.find(wanted); cached != layer.levels.end()) {
        level = cached->second;
        return true;
    }
    auto made = std::make_shared<TrackLevel>(MakeTrackLevel(*layer.set, wanted, &stop_));
    // A stopped level is not cached, but the layer and its finished set stay for the next request.
    if (stop_)
        return false;
    // The keys are in order, so the farthest is at one end: with levels 3 to 8 kept and 9 wanted,
    // the distances are 6 and 1, and 3 goes.
    if (layer.levels.size() >= kLevelsKept) {
        // Drop the level farthest from this one.
        auto farthest = std::abs(layer.levels.begin()->first - wanted) > std::abs(layer.levels.rbegin()->first - wanted)
                            ? layer.levels.begin()
                            : std::prev(layer.levels.end());
        layer.levels.erase(farthest);
    }
    layer.levels.emplace(wanted, made);
    level = std::move(made);
    return true;
}

void MapRenderer::Run()
{
    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || waiting_; });
            if (quit_)
                return;
            request = std::move(*waiting_);
            waiting_.reset();
            stop_ = false;
        }
        const double began = ThreadMs();
        Picture picture;
        picture.generation = request.generation;
        picture.viewport = request.viewport;
        picture.context = request.context;
        picture.shown = request.shown;
        // Device pixels: a 400 by 300 viewport at ratio 2 gets an 800 by 600 image, still painted
        // in widget units. At least one pixel each way keeps the image paintable when the viewport
        // is empty.
        const QSizeF size = request.viewport.size() * request.pixelRatio;
        picture.image = QImage(std::max(1, static_cast<int>(size.width())), std::max(1, static_cast<int>(size.height())),
                               QImage::Format_ARGB32_Premultiplied);
        picture.image.setDevicePixelRatio(request.pixelRatio);
        picture.image.fill(Qt::transparent);

        bool stopped = false;
        if (request.journal) {
            std::shared_ptr<const TrackSet> contextSet, shownSet;
            std::shared_ptr<const TrackLevel> contextLevel, shownLevel;
            stopped = (request.context && !Prepare(request, request.context, contextSet, contextLevel)) ||
                      (request.shown && !Prepare(request, request.shown, shownSet, shownLevel));
            if (!stopped) {
                QPainter painter(&picture.image);
                painter.setRenderHint(QPainter::Antialiasing);
                if (contextLevel) {
                    PaintTrackLevel(painter, *contextLevel, request.viewport, request.contextStyle);
                    picture.contextTracks = contextSet;
                }
                if (shownLevel) {
                    PaintTrackLevel(painter, *shownLevel, request.viewport, request.shownStyle);
                    picture.shownTracks = shownSet;
                }
            }
        }
        if (stopped)
            continue;  // a newer request waits
        if (request.places && !request.places->empty()) {
            QPainter painter(&picture.image);
            painter.setRenderHint(QPainter::Antialiasing);
            picture.places = PaintPlaces(painter, *request.places, request.viewport);
        }
        picture.workMs = ThreadMs() - began;
        {
            // The lock is released before ready_ runs, so the callback may call Take without
            // deadlock. It runs on this worker thread, and a picture nobody has taken is replaced.
            std::lock_guard lock(mutex_);
            done_ = std::move(picture);
        }
        ready_();
    }
}

}  // namespace lumvik
