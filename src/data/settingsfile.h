#pragma once

#include "data/settings.h"

#include <QString>

// Reads every setting from the settings file at path. An absent file, an absent key or a
// value that does not parse gives the key's default, without a message; defaultLogDir is
// the default of LOG.DIR (the base's folder, ending in a separator). When the file exists but
// could not be read whole, *problem (when given) names the file and the reason; the keys that
// were read still count.
Settings loadSettings(const QString &path, const QString &defaultLogDir, QString *problem = nullptr);

// Writes every setting except SYSTEM.DEBUG into the settings file at path, keeping every
// other line of the file, and replaces the file atomically. On failure returns false with
// "<path> に書き込めません" in *error; the old file is left as it was.
[[nodiscard]] bool IniSave(const Settings &settings, const QString &path, QString *error);
