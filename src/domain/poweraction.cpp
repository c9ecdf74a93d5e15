/*
 * Names power actions in upper case for display and in lower case for labels.
 */
#include "domain/poweraction.h"

QString powerActionText(PowerAction action) {
    switch (action) {
    case PowerAction::On:
        return QStringLiteral("ON");
    case PowerAction::Off:
        return QStringLiteral("OFF");
    case PowerAction::Reboot:
        // Reboot breaks to the return after the switch, so a value outside the enum also reads
        // "REBOOT".
        break;
    }
    return QStringLiteral("REBOOT");
}

QString powerActionLabel(PowerAction action) {
    // Derived from the upper-case text, so the two spellings stay matched.
    return powerActionText(action).toLower();
}
