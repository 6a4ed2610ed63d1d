#pragma once
// The file that tells a script which port to open: written beside its place
// and renamed into it, so whoever waits for it never reads it empty or half.

#include <string>

namespace lumvik::sim {

// Writes `port` and a line end to `path`. False, with the reason in `error`,
// when it cannot.
bool WritePortFile(const std::string& path, const std::string& port, std::string& error);

}  // namespace lumvik::sim
