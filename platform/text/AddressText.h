#pragma once
// How every message and trace line quotes an address or a proxy setting: a password never shows.
#include <string>
#include <string_view>

namespace yeroup::platform {

// address with the password of its user information replaced by "***": "http://alice:***@proxy:3128". Anything
// between the scheme's "//" and the last "@" before a "?" or "#" is taken as user information, so a password with
// an unencoded "/" or "@" in it is hidden too; text without a password stays as it is.
std::string AddressForMessage(std::string_view address);
// text with every address in it (a word holding "://", up to a blank or a quote) shown as above.
std::string AddressesForMessage(std::string_view text);

}  // namespace yeroup::platform
