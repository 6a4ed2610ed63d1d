#pragma once
// The map's worker thread: it makes the track sets and their zoom levels
// (map_tracks.h) and paints the tracks into an image, always for the latest
// request (a newer one stops the work on an older one). The window's thread
// only asks and shows the finished image, so a selection of every trip of a
// full log never holds it up. The last few sets are kept by their list of
// trips (the table's trips serve beneath a selection, alone, and as a
// selection of all), and each set keeps the levels it was drawn at.

#include <QImage>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/window/map_places.h"
#include "app/window/map_tracks.h"

namespace lumvik {

class MapRenderer {
public:
    using TripList = std::shared_ptr<const std::vector<uint32_t>>;
    struct Request {
        uint64_t generation = 0;
        std::shared_ptr<const Journal> journal;
        std::shared_ptr<const RepairPreview> marks;  // null: nothing crossed out
        TripList context;  // drawn faintly under the others; may be null
        TripList shown;    // drawn with their points
        MapViewport viewport;
        double pixelRatio = 1;
        TrackStyle contextStyle, shownStyle;
        PlaceList places;  // drawn over the tracks; may be null
    };
    struct Picture {
        uint64_t generation = 0;
        QImage image;  // transparent where no track is
        MapViewport viewport;
        TripList context, shown;
        // For finding the track under the pointer.
        std::shared_ptr<const TrackSet> contextTracks, shownTracks;
        double workMs = 0;  // the worker's processor time for this picture
        std::vector<DrawnPlace> places;  // the places in view, as painted
    };

    // `ready` is called on the worker thread whenever a picture can be taken.
    explicit MapRenderer(std::function<void()> ready);
    ~MapRenderer();
    MapRenderer(const MapRenderer&) = delete;
    MapRenderer& operator=(const MapRenderer&) = delete;

    void Ask(Request request);
    std::optional<Picture> Take();

private:
    struct Layer {
        // Held, so that a new journal never takes an old one's address.
        std::shared_ptr<const Journal> journal;
        std::shared_ptr<const RepairPreview> marks;
        TripList trips;
        std::shared_ptr<const TrackSet> set;
        std::map<int, std::shared_ptr<const TrackLevel>> levels;
    };
    void Run();
    // The set of `trips` and its level for the request; false when stopped.
    bool Prepare(const Request& request, const TripList& trips, std::shared_ptr<const TrackSet>& set,
                 std::shared_ptr<const TrackLevel>& level);

    std::function<void()> ready_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> waiting_;
    std::optional<Picture> done_;
    bool quit_ = false;
    std::atomic<bool> stop_{false};
    std::vector<Layer> layers_;  // the worker's own, the latest used last
    // Every record of this journal projected (the worker's own).
    std::shared_ptr<const Journal> projectedJournal_;
    std::vector<MercatorPoint> projected_;
    std::thread thread_;
};

}  // namespace lumvik
