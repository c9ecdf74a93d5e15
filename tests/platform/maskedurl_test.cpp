#include "platform/maskedurl.h"

#include <gtest/gtest.h>

namespace {

TEST(MaskedUrl, HidesThePasswordAndEveryQueryValueAndKeepsTheRest) {
    const struct {
        const char *url;
        const char *shown;
    } cases[] = {
        {"https://user:pass@host/path?token=abc", "https://user:***@host/path?token=***"},
        {"http://127.0.0.1:9093", "http://127.0.0.1:9093"},
        {"http://127.0.0.1:9093/hook/", "http://127.0.0.1:9093/hook/"},
        {"https://token123@hooks.example.jp/x", "https://***@hooks.example.jp/x"},
        {"https://u:p:q@h:8443/?a=1&b=&c&&d=4#top", "https://u:***@h:8443/?a=***&b=***&***&&d=***#top"},
        {"https://h/p#frag?x=1", "https://h/p#frag?x=1"},
        {"https://h/p?key=a@b/c", "https://h/p?key=***"},
        {"http://us%40er:p%3Ass@h", "http://us%40er:***@h"},
        // Text that is no valid URL is told as well: the same parts are hidden.
        {"ftp://a:b@[bad/?t=1", "ftp://a:***@[bad/?t=***"},
        {"user:pw@127.0.0.1:9093?x=y", "user:***@127.0.0.1:9093?x=***"},
        {"", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(maskedUrl(QString::fromUtf8(c.url)).toStdString(), c.shown) << c.url;
    }
}

} // namespace
