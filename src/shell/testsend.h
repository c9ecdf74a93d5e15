#pragma once

class BasePath;

// The settings dialog's test sends for a station that runs without a window (as a service): the
// settings of the base are read, the test goes out once, and its answer is printed on stdout in
// the dialog's words (a failure on stderr). Nothing else of the station starts: no window, no
// monitoring, no single-instance lock. Each needs a running core application and returns the exit
// code: 0 when every receiver took the test, 1 otherwise.
namespace testsend {

int sendTestAlert(const BasePath &base);
int sendTestMail(const BasePath &base);

} // namespace testsend
