// Responses that are not a plain success: error statuses with their bodies, redirects followed or
// refused, the redirect limit, and authentication challenges.
#include <gtest/gtest.h>

#include "app/download/UpdateClient.h"
#include "http/IdHTTP.h"
#include "http/IdHTTPExceptions.h"
#include "tests/http/support/ScriptedServer.h"
#include "tests/support/ExpectThrow.h"

namespace yeroup::http {
namespace {

using test::ConnectionScript;
using test::HttpResponse;
using test::ScriptedServer;

std::string FirstLine(const std::string& request) { return request.substr(0, request.find("\r\n")); }

TEST(IdHTTPRedirect, NotFoundRaisesWithTheBodyAndKeepsTheConnection) {
    ScriptedServer server;
    server.AddConnection(ConnectionScript()
                             .Respond(HttpResponse("404 Not Found", {}, "<html>missing</html>"))
                             .Respond(HttpResponse("200 OK", {}, "fine")));
    const auto owned = app::MakeUpdateClient();
    TIdHTTP& client = *owned;
    platform::TMemoryStream stream;
    stream.WriteBuffer("old", 3);
    if (const auto e =
            yeroup::test::Thrown<EIdHTTPProtocolException>([&] { client.Get(server.Url("/nope.htm"), stream); })) {
        EXPECT_STREQ(e->what(), "HTTP/1.1 404 Not Found");
        EXPECT_EQ(e->ErrorCode(), 404);
        EXPECT_EQ(e->ErrorBody(), "<html>missing</html>");
    }
    EXPECT_EQ(stream.ToString(), "old");
    EXPECT_EQ(client.Response().StatusCode(), 404);
    EXPECT_EQ(client.ReadTimeout, 0);
    EXPECT_TRUE(client.IsConnected());
    client.Get(server.Url("/ok.htm"), stream);
    EXPECT_EQ(stream.ToString(), "oldfine");
    EXPECT_EQ(server.ConnectionCount(), 1);
}

TEST(IdHTTPRedirect, RedirectFailsWithTheApplicationSettings) {
    ScriptedServer server;
    server.AddConnection(ConnectionScript()
                             .Respond(HttpResponse("302 Found", {"Location: /elsewhere"}, "moved"))
                             .Respond("HTTP/1.1 304 Not Modified\r\n\r\n"));
    const auto owned = app::MakeUpdateClient();
    TIdHTTP& client = *owned;
    platform::TMemoryStream stream;
    if (const auto e =
            yeroup::test::Thrown<EIdHTTPProtocolException>([&] { client.Get(server.Url("/here"), stream); })) {
        EXPECT_STREQ(e->what(), "HTTP/1.1 302 Found");
        EXPECT_EQ(e->ErrorCode(), 302);
        EXPECT_EQ(e->ErrorBody(), "moved");
    }
    // Not a redirect, not a success either, even when redirects are followed.
    client.HandleRedirects = true;
    if (const auto e =
            yeroup::test::Thrown<EIdHTTPProtocolException>([&] { client.Get(server.Url("/cached"), stream); })) {
        EXPECT_EQ(e->ErrorCode(), 304);
    }
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(IdHTTPRedirect, FollowedRedirectsLeaveOnlyTheFinalBody) {
    ScriptedServer server;
    server.AddConnection(ConnectionScript()
                             .Respond(HttpResponse("301 Moved", {"Location: sub/next.htm"}, "first body"))
                             .Respond(HttpResponse("302 Found", {"Location: ../last.htm"}, "second"))
                             .Respond(HttpResponse("200 OK", {}, "final")));
    TIdHTTP client;
    client.HandleRedirects = true;
    std::vector<std::string> seen;
    client.OnRedirect = [&](TIdCustomHTTP*, std::string& dest, std::int32_t& num, bool& handled,
                            TIdHTTPMethod& method) {
        seen.push_back(std::to_string(num) + " " + dest);
        EXPECT_TRUE(handled);
        EXPECT_EQ(method, hmGet);
        num = 99;  // not kept
    };
    platform::TMemoryStream stream;
    stream.WriteBuffer("pre-", 4);
    client.Get(server.Url("/a/start.htm"), stream);
    EXPECT_EQ(stream.ToString(), "pre-final");
    EXPECT_EQ(seen, (std::vector<std::string>{"1 sub/next.htm", "2 ../last.htm"}));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(FirstLine(requests[1]), "GET /a/sub/next.htm HTTP/1.1");
    EXPECT_EQ(FirstLine(requests[2]), "GET /a/last.htm HTTP/1.1");
    EXPECT_EQ(server.ConnectionCount(), 1);
}

TEST(IdHTTPRedirect, ChainOfFifteenFailsAtTheLimit) {
    ScriptedServer server;
    ConnectionScript script;
    for (int i = 1; i <= 15; ++i)
        script.Respond(HttpResponse("302 Found", {"Location: /hop" + std::to_string(i)}, "hop body"));
    script.Respond(HttpResponse("200 OK", {}, "never"));
    server.AddConnection(script);
    TIdHTTP client;
    client.HandleRedirects = true;
    platform::TMemoryStream stream;
    EXPECT_THROW_TEXT(client.Get(server.Url("/hop0"), stream), EIdHTTPTooManyRedirects,
                      "Redirect limit of 15 reached.");
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(client.Response().Location, "/hop15");
    EXPECT_EQ(client.Response().StatusCode(), 302);
    ASSERT_EQ(server.Requests().size(), 15u);
    EXPECT_EQ(FirstLine(server.Requests()[14]), "GET /hop14 HTTP/1.1");
    EXPECT_EQ(server.ConnectionCount(), 1);

    // The counter starts again for the next call; a handler refusing the redirect makes it fail.
    ScriptedServer second;
    second.AddConnection(ConnectionScript()
                             .Respond(HttpResponse("302 Found", {"Location: /a"}, ""))
                             .Respond(HttpResponse("302 Found", {"Location: /b"}, "")));
    int calls = 0;
    client.OnRedirect = [&](TIdCustomHTTP*, std::string&, std::int32_t& num, bool& handled, TIdHTTPMethod&) {
        ++calls;
        EXPECT_EQ(num, calls);
        handled = calls < 2;
    };
    EXPECT_THROW(client.Get(second.Url("/start"), stream), EIdHTTPProtocolException);
    EXPECT_EQ(calls, 2);
}

// A followed redirect stays on the web: anything but http and https is refused before a request goes out,
// whatever case the scheme is written in; a handler's replacement address is checked too.
TEST(IdHTTPRedirect, RedirectsOffTheWebAreRefused) {
    struct Case {
        std::string location;
        std::string refusal;
    } cases[] = {
        {"file:///etc/passwd", "file"},
        {"FTP://127.0.0.1/firmware.zip", "ftp"},
        {"data:text/html,<script>alert(1)</script>", "data"},
        {"javascript:alert(document.cookie)", "javascript"},
        {"view-source:http://127.0.0.1/", "view-source"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        ScriptedServer server;
        // Closed after the answer: a redirect followed by mistake ends at once instead of waiting.
        server.AddConnection(
            ConnectionScript().Respond(HttpResponse("302 Found", {"Location: " + c.location}, "")).Close());
        TIdHTTP client;
        client.HandleRedirects = true;
        platform::TMemoryStream stream;
        EXPECT_THROW_TEXT(client.Get(server.Url("/start"), stream), EIdHTTPRedirectRefused,
                          "Redirect to a \"" + c.refusal + ":\" address refused: only http and https are followed.");
        EXPECT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(client.Response().Location, c.location);
    }

    // An address the readers take differently is refused, its password not quoted.
    {
        ScriptedServer server;
        server.AddConnection(ConnectionScript()
                                 .Respond(HttpResponse("302 Found", {"Location: http://eve:s3cret@h%74tp:1/x"}, ""))
                                 .Close());
        TIdHTTP client;
        client.HandleRedirects = true;
        platform::TMemoryStream stream;
        EXPECT_THROW_TEXT(client.Get(server.Url("/start"), stream), EIdHTTPRedirectRefused,
                          "Redirect to \"http://eve:***@h%74tp:1/x\" refused: its host name holds characters a host "
                          "name cannot.");
    }

    ScriptedServer server;
    server.AddConnection(ConnectionScript().Respond(HttpResponse("302 Found", {"Location: /next"}, "")).Close());
    TIdHTTP client;
    client.HandleRedirects = true;
    client.OnRedirect = [](TIdCustomHTTP*, std::string& dest, std::int32_t&, bool&, TIdHTTPMethod&) {
        dest = "file:///etc/shadow";
    };
    platform::TMemoryStream stream;
    EXPECT_THROW(client.Get(server.Url("/start"), stream), EIdHTTPRedirectRefused);
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(IdHTTPRedirect, ChallengeWithoutAuthorizationHandlerFails) {
    ScriptedServer server;
    server.AddConnection(ConnectionScript().Respond(
        HttpResponse("401 Unauthorized", {"WWW-Authenticate: Basic realm=\"live update\""}, "denied")));
    const auto owned = app::MakeUpdateClient();
    TIdHTTP& client = *owned;
    platform::TMemoryStream stream;
    if (const auto e =
            yeroup::test::Thrown<EIdHTTPProtocolException>([&] { client.Get(server.Url("/secret"), stream); })) {
        EXPECT_STREQ(e->what(), "HTTP/1.1 401 Unauthorized");
        EXPECT_EQ(e->ErrorBody(), "denied");
    }
}

TEST(IdHTTPRedirect, BasicCredentialsFromTheHandlerAreSentInTheSameCall) {
    ScriptedServer server;
    server.AddConnection(ConnectionScript()
                             .Respond(HttpResponse("401 Unauthorized", {"WWW-Authenticate: Basic realm=\"r\""}, "no"))
                             .Respond(HttpResponse("200 OK", {}, "welcome")));
    TIdHTTP client;
    client.HTTPOptions = {hoInProcessAuth};
    int asked = 0;
    client.OnAuthorization = [&](TIdCustomHTTP*, TIdAuthentication* authentication, bool& handled) {
        ++asked;
        authentication->StoreUsername("Aladdin");
        authentication->StorePassword("open sesame");
        handled = true;
    };
    platform::TMemoryStream stream;
    client.Get(server.Url("/secret"), stream);
    EXPECT_EQ(stream.ToString(), "welcome");
    EXPECT_EQ(asked, 1);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].find("Authorization"), std::string::npos);
    EXPECT_NE(requests[1].find("\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"), std::string::npos);
}

TEST(IdHTTPRedirect, ChallengesOnClosingConnectionsAreRetriedOnlyAuthRetriesTimes) {
    ScriptedServer server;
    for (int i = 0; i < 4; ++i)
        server.AddConnection(
            ConnectionScript()
                .Respond(HttpResponse("401 Unauthorized", {"WWW-Authenticate: Basic realm=\"r\"", "Connection: close"},
                                      "no"))
                .Close());
    server.AddConnection(ConnectionScript().Respond(HttpResponse("200 OK", {}, "never")));
    TIdHTTP client;
    client.HTTPOptions = {hoInProcessAuth};
    client.OnAuthorization = [](TIdCustomHTTP*, TIdAuthentication* authentication, bool& handled) {
        authentication->StoreUsername("u");
        handled = true;
    };
    platform::TMemoryStream stream;
    EXPECT_THROW(client.Get(server.Url("/secret"), stream), EIdHTTPProtocolException);
    EXPECT_EQ(server.Requests().size(), 4u);
}

TEST(IdHTTPRedirect, HandlerThatNeverSuppliesCredentialsEnds) {
    ScriptedServer server;
    ConnectionScript script;
    for (int i = 0; i < 5; ++i)
        script.Respond(HttpResponse("401 Unauthorized", {"WWW-Authenticate: Basic realm=\"r\""}, "no"));
    server.AddConnection(script);
    TIdHTTP client;
    client.HTTPOptions = {hoInProcessAuth};
    client.OnAuthorization = [](TIdCustomHTTP*, TIdAuthentication*, bool& handled) { handled = true; };
    platform::TMemoryStream stream;
    EXPECT_THROW(client.Get(server.Url("/secret"), stream), EIdHTTPProtocolException);
}

}  // namespace
}  // namespace yeroup::http
