#pragma once

#include <QString>

#include <curl/curl.h>

// Who a libcurl transfer talks to; the user's words for a failure name it.
enum class CurlPeer { AlertReceiver, MailServer };

// The first line of a failed transfer's message, in the user's words.
QString curlFailureHeadline(CURLcode rc, CurlPeer peer);
// libcurl's own words: its error buffer, else the code's text.
QString curlFailureDetail(CURLcode rc, const char *errorBuffer);
