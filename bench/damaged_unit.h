#pragma once
// The unit the window benchmark runs against (the tests' damaged unit, a
// header of their support that links nothing) and the temporary
// XDG_DATA_HOME that keeps the benchmark's backups out of the user's home.

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "tests/support/damaged_unit.h"

namespace lumvik::bench {

// The tests' damaged unit: the benchmark measures the window on the same log.
using test::DamagedUnit;

// Points XDG_DATA_HOME at a temporary folder for the life of the object.
class TemporaryDataHome {
public:
    TemporaryDataHome()
    {
        if (!dir_.isValid()) {
            std::fprintf(stderr, "cannot make a temporary XDG_DATA_HOME\n");
            std::abort();
        }
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.path()));
    }

private:
    QTemporaryDir dir_;
};

}  // namespace lumvik::bench
