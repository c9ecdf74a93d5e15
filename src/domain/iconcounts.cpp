/*
 * Turns icon counts per picture into the top bar's six counters, routing each state to its counter
 * through outletstate::counterOf.
 */
#include "domain/iconcounts.h"

IconCounts IconCounts::ofPictures(const std::array<int, outletstate::Count> &iconsPerPicture) {
    IconCounts counts;
    for (int picture = 0; picture < outletstate::Count; ++picture)
        counts.add(*outletstate::fromPicture(picture), iconsPerPicture[size_t(picture)]);
    return counts;
}

void IconCounts::add(OutletState state, int icons) {
    switch (outletstate::counterOf(state)) {
    case CounterKind::Ok:
        ok += icons;
        break;
    case CounterKind::Caution:
        caution += icons;
        break;
    case CounterKind::Ng:
        ng += icons;
        break;
    case CounterKind::Unknown:
        unknown += icons;
        break;
    case CounterKind::On:
        on += icons;
        break;
    case CounterKind::Off:
        off += icons;
        break;
    }
}
