#pragma once
// A rig for whole operations: a device object on a virtual unit (see
// sim_device.h for the two lines) with a recording user interface, a
// catalogue, a locale and a fixed "now".

#include <QLocale>

#include "core/catalogue.h"
#include "core/clock.h"
#include "core/operation_context.h"
#include "tests/support/recording_ui.h"
#include "tests/support/sim_device.h"

namespace lumvik::test {

// "Now" for the operations run on a rig: 2024-06-01 12:00 as a day count.
// Records of 2024 lie in the past, a record 1024 weeks ahead of them in the
// future.
inline constexpr double kRigNow = 45444.5;

template <class Line>
class OperationRig : public DeviceRig<Line> {
public:
    explicit OperationRig(sim::UnitState state, QLocale locale = QLocale::c(), Language language = Language::Swedish)
        : DeviceRig<Line>(std::move(state)), catalogue(language), locale(std::move(locale))
    {
    }

    OperationContext Context() { return OperationContext{*this->device, ui, catalogue, locale, FixedClock(kRigNow)}; }

    RecordingUi ui;
    Catalogue catalogue;
    QLocale locale;
};

// Operations against a unit behind a pseudo-terminal.
using PtyRig = OperationRig<PtyLine>;
// Operations against a unit in this process.
using InProcessRig = OperationRig<InProcessLine>;

}  // namespace lumvik::test
