#include "app/window/map_renderer.h"

#include <QPainter>

namespace lumvik {

namespace {

// Levels a set keeps: enough for zooming in and out again.
constexpr std::size_t kLevelsKept = 6;

}  // namespace

MapRenderer::MapRenderer(std::function<void()> ready) : ready_(std::move(ready))
{
    thread_ = std::thread([this] { Run(); });
}

MapRenderer::~MapRenderer()
{
    {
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
        std::lock_guard lock(mutex_);
        waiting_ = std::move(request);
        stop_ = true;
    }
    wake_.notify_one();
}

std::optional<MapRenderer::Picture> MapRenderer::Take()
{
    std::lock_guard lock(mutex_);
    std::optional<Picture> picture = std::move(done_);
    done_.reset();
    return picture;
}

bool MapRenderer::Prepare(Layer& layer, const Request& request, const TripList& trips,
                          std::shared_ptr<const TrackLevel>& level)
{
    if (layer.journal != request.journal || layer.marks != request.marks || layer.trips != trips || !layer.set) {
        layer = {};
        auto set = std::make_shared<TrackSet>(MakeTrackSet(*request.journal, *trips, request.marks.get(), &stop_));
        if (stop_)
            return false;
        layer.journal = request.journal;
        layer.marks = request.marks;
        layer.trips = trips;
        layer.set = std::move(set);
    }
    const int wanted = LevelFor(request.viewport.worldPixels());
    if (auto found = layer.levels.find(wanted); found != layer.levels.end()) {
        level = found->second;
        return true;
    }
    auto made = std::make_shared<TrackLevel>(MakeTrackLevel(*layer.set, wanted, &stop_));
    if (stop_)
        return false;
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
        Picture picture;
        picture.generation = request.generation;
        picture.viewport = request.viewport;
        picture.shown = request.shown;
        const QSizeF size = request.viewport.size() * request.pixelRatio;
        picture.image = QImage(std::max(1, static_cast<int>(size.width())), std::max(1, static_cast<int>(size.height())),
                               QImage::Format_ARGB32_Premultiplied);
        picture.image.setDevicePixelRatio(request.pixelRatio);
        picture.image.fill(Qt::transparent);

        bool stopped = false;
        if (request.journal) {
            std::shared_ptr<const TrackLevel> contextLevel, shownLevel;
            stopped = (request.context && !Prepare(context_, request, request.context, contextLevel)) ||
                      (request.shown && !Prepare(shown_, request, request.shown, shownLevel));
            if (!stopped) {
                QPainter painter(&picture.image);
                painter.setRenderHint(QPainter::Antialiasing);
                if (contextLevel)
                    PaintTrackLevel(painter, *contextLevel, request.viewport, request.contextStyle);
                if (shownLevel) {
                    PaintTrackLevel(painter, *shownLevel, request.viewport, request.shownStyle);
                    picture.shownTracks = shown_.set;
                }
            }
        }
        if (stopped)
            continue;  // a newer request waits
        {
            std::lock_guard lock(mutex_);
            done_ = std::move(picture);
        }
        ready_();
    }
}

}  // namespace lumvik
