#pragma once
// The keeper the front ends give the read paths and the erase: each read's
// trips imported into the archive, as the checks with the operation's own
// limits find them.

#include <filesystem>

#include "core/clock.h"
#include "triplog/operations.h"

namespace lumvik {

ReadKeeper MakeArchiveKeeper(std::filesystem::path file, RepairOptions limits, Clock clock);

}  // namespace lumvik
