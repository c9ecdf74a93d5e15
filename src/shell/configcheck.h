#pragma once

#include <QStringList>

class BasePath;

// --check-config: what a start on `base` would meet in its files, before any window, lock or
// monitoring. Suited to a service manager's check before the start.
namespace configcheck {

// One message per problem: a settings or registry file that cannot be read whole, a port out of
// range, a log folder that is not a writable folder, a device whose group is missing. Empty
// when the station can start on these files as they are.
QStringList problems(const BasePath &base);

// Prints the problems (stdout, one per line) or that there are none, naming the files read;
// exit code 0 without problems, 1 otherwise.
int run(const BasePath &base);

} // namespace configcheck
