// How addresses and proxy settings are quoted in messages and trace lines: never with their password.
#include "platform/text/AddressText.h"

#include <gtest/gtest.h>

namespace yeroup::platform {
namespace {

TEST(AddressText, PasswordsNeverShow) {
    const struct {
        const char* address;
        const char* shown;
    } cases[] = {
        {"http://alice:s3cret@127.0.0.1:99999", "http://alice:***@127.0.0.1:99999"},
        {"socks5://user:pass@proxy:1080", "socks5://user:***@proxy:1080"},
        {"http://alice:s3/cr@t@proxy:3128/", "http://alice:***@proxy:3128/"},
        {"alice:s3cret@proxy:3128", "alice:***@proxy:3128"},
        {"http://alice@proxy:3128", "http://alice@proxy:3128"},
        {"http://h:81/a?mail=x@y", "http://h:81/a?mail=x@y"},
        {"http://[::1]:8080/x", "http://[::1]:8080/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(AddressForMessage(c.address), c.shown);
    EXPECT_EQ(AddressesForMessage("proxy \"http://a:b@p:1\" and (https://c:d@h/x), ftp://e@h"),
              "proxy \"http://a:***@p:1\" and (https://c:***@h/x), ftp://e@h");
}

}  // namespace
}  // namespace yeroup::platform
