#include "http/IdProxyEnvironment.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/ScopedEnvironment.h"

namespace yeroup::http {
namespace {

// The proxy a request would take, as "user:password@host:port", "direct", or the setting's error.
std::string Route(const TIdProxyEnvironment& environment, const std::string& protocol, const std::string& host) {
    try {
        const auto proxy = environment.ProxyFor(protocol, host);
        if (!proxy) return "direct";
        const std::string user = proxy->Username.empty() ? "" : proxy->Username + ":" + proxy->Password + "@";
        return user + proxy->Authority();
    } catch (const EIdProxySettingError& e) {
        return e.what();
    }
}

TEST(ProxyEnvironment, SettingsAreReadAsCurlAndWgetReadThem) {
    struct Case {
        const char *httpProxy, *httpsProxy, *noProxy, *protocol, *host, *route;
    };
    const Case cases[] = {
        {"", "", "", "http", "update.test", "direct"},
        {"http://proxy.test:3128", "", "", "http", "update.test", "proxy.test:3128"},
        {"http://proxy.test:3128", "", "", "HTTPS", "update.test", "direct"},  // https has its own setting
        {"", "proxy.test:8080", "", "https", "update.test", "proxy.test:8080"},
        {"proxy.test", "", "", "http", "update.test", "proxy.test:80"},
        {"http://proxy.test:3128/", "", "", "http", "a", "proxy.test:3128"},
        {"http://u:p%40ss@proxy.test:1", "", "", "http", "a", "u:p@ss@proxy.test:1"},
        {"http://u@proxy.test:1", "", "", "http", "a", "u:@proxy.test:1"},
        {"http://p:1", "", "update.test", "http", "update.test", "direct"},
        {"http://p:1", "", "update.test", "http", "UPDATE.TEST.", "direct"},
        {"http://p:1", "", "example.test", "http", "a.example.test", "direct"},  // a domain covers its hosts
        {"http://p:1", "", ".example.test", "http", "a.example.test", "direct"},
        {"http://p:1", "", "example.test", "http", "badexample.test", "p:1"},  // not a name that merely ends alike
        {"http://p:1", "", " x.test , 127.0.0.1 ", "http", "127.0.0.1", "direct"},
        {"http://[::1]:3128", "", "", "http", "a", "[::1]:3128"},
        {"http://u:pw@[::1]", "", "", "http", "a", "u:pw@[::1]:80"},
        {"http://p:1", "", "*", "http", "anything.test", "direct"},
        {"socks5://p:1", "", "", "http", "a",
         "The proxy setting \"socks5://p:1\" cannot be used: only http:// "
         "proxies are supported."},
        {"http://p:http", "", "", "http", "a",
         "The proxy setting \"http://p:http\" cannot be used: its port is not a number from 1 to 65535."},
        {"http://alice:s3cret@p:99999", "", "", "http", "a",
         "The proxy setting \"http://alice:***@p:99999\" cannot be used: its port is not a number from 1 to 65535."},
        {"http://[zz]:1", "", "", "http", "a",
         "The proxy setting \"http://[zz]:1\" cannot be used: its host is not a valid IPv6 address."},
        {"http://:8080", "", "", "http", "a", "The proxy setting \"http://:8080\" cannot be used: it names no host."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.httpProxy) + " | " + c.httpsProxy + " | " + c.noProxy + " | " + c.host);
        EXPECT_EQ(Route(TIdProxyEnvironment(c.httpProxy, c.httpsProxy, c.noProxy), c.protocol, c.host), c.route);
    }
}

TEST(ProxyEnvironment, LowerCaseVariablesComeFirstThenUpperCase) {
    // The runner's own proxy settings are put aside for the test and come back after it.
    const test::ScopedEnvironment httpProxy("http_proxy", std::nullopt), httpProxyUpper("HTTP_PROXY", "http://upper:1"),
        httpsProxy("https_proxy", std::nullopt), httpsProxyUpper("HTTPS_PROXY", "http://secure:2"),
        noProxy("no_proxy", std::nullopt), noProxyUpper("NO_PROXY", "direct.test");
    EXPECT_EQ(Route(TIdProxyEnvironment::FromEnvironment(), "http", "a"), "upper:1");
    EXPECT_EQ(Route(TIdProxyEnvironment::FromEnvironment(), "https", "a"), "secure:2");
    EXPECT_EQ(Route(TIdProxyEnvironment::FromEnvironment(), "http", "direct.test"), "direct");
    httpProxy.Set("http://lower:3");
    noProxy.Set("");  // empty counts as unset
    EXPECT_EQ(Route(TIdProxyEnvironment::FromEnvironment(), "http", "a"), "lower:3");
    EXPECT_EQ(Route(TIdProxyEnvironment::FromEnvironment(), "http", "direct.test"), "direct");
    for (const auto* variable : {&httpProxy, &httpProxyUpper, &httpsProxyUpper, &noProxy, &noProxyUpper})
        variable->Set(std::nullopt);
    EXPECT_EQ(Route(TIdProxyEnvironment::FromEnvironment(), "http", "a"), "direct");
}

// The desktop is asked, with the address, only when neither proxy variable is set; no_proxy still applies.
TEST(ProxyEnvironment, TheDesktopIsAskedOnlyWithoutProxyVariables) {
    std::vector<std::string> asked;
    const auto desktop = [&](const std::string& url) {
        asked.push_back(url);
        return url.find("/pkg") != std::string::npos ? std::string("http://desk:3128") : std::string();
    };
    TIdProxyEnvironment none("", "", "skip.test");
    none.SetDesktopLookup(desktop);
    EXPECT_EQ(Route(none, "http", "a"), "direct");
    const auto proxy = none.ProxyFor("http", "a", "http://a/pkg.zip");
    EXPECT_TRUE(proxy && proxy->Authority() == "desk:3128");
    EXPECT_FALSE(none.ProxyFor("http", "skip.test", "http://skip.test/pkg.zip"));
    TIdProxyEnvironment variables("", "http://p:1", "");
    variables.SetDesktopLookup(desktop);
    EXPECT_EQ(Route(variables, "http", "a"), "direct");
    EXPECT_EQ(asked, (std::vector<std::string>{"http://a/", "http://a/pkg.zip"}));
}

}  // namespace
}  // namespace yeroup::http
