#pragma once

#include <QString>

// A URL as it may be told in a log line, a notice or an answer on screen: the password (or a user
// name standing alone, often a token) and every query value replaced by "***", so
// "https://user:pass@host/path?token=abc" reads "https://user:***@host/path?token=***". Works on
// text that is no valid URL as well, since the URLs refused for their form are told too.
QString maskedUrl(const QString &url);
