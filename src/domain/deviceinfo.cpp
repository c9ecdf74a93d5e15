/*
 * Looks up an outlet by its 1-based number; a number out of range gives nullptr.
 */
#include "domain/deviceinfo.h"

const OutletInfo *DeviceInfo::outlet(int number) const {
    if (number < 1 || number > outlets.size())
        return nullptr;
    return &outlets[number - 1];
}
