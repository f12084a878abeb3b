// What the client sends: the exact request bytes for the application's settings, cookies sent back,
// connection reuse, how URLs merge into the working address, and the calls refused before sending.
#include <gtest/gtest.h>

#include "app/download/UpdateClient.h"
#include "http/IdConvertError.h"
#include "http/IdHTTP.h"
#include "http/IdHTTPExceptions.h"
#include "tests/http/support/ApplicationRequest.h"
#include "tests/http/support/ScriptedServer.h"
#include "tests/support/ExpectThrow.h"

namespace yeroup::http {
namespace {

using test::ApplicationGet;
using test::ConnectionScript;
using test::HttpResponse;
using test::ScriptedServer;

std::string HostHeader(const ScriptedServer& server) { return "127.0.0.1:" + std::to_string(server.Port()); }

TEST(IdHTTPRequest, ApplicationSettingsSendExactBytesAndReuseTheConnection) {
    ScriptedServer server;
    server.AddConnection(ConnectionScript()
                             .Respond(HttpResponse("200 OK", {"Set-Cookie: SID=abc; path=/"}, "first"))
                             .Respond(HttpResponse("200 OK", {}, "second")));
    const auto owned = app::MakeUpdateClient();
    TIdHTTP& client = *owned;
    platform::TMemoryStream first;
    client.Get(server.Url("/a/b.ini"), first);
    EXPECT_EQ(first.ToString(), "first");
    EXPECT_TRUE(client.IsConnected());
    platform::TMemoryStream second;
    client.Get(server.Url("/a/c.htm?x=1#top"), second);
    EXPECT_EQ(second.ToString(), "second");

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], ApplicationGet("/a/b.ini", HostHeader(server)));
    EXPECT_EQ(requests[1], ApplicationGet("/a/c.htm?x=1", HostHeader(server), "SID=abc"));
    EXPECT_EQ(server.RequestConnections(), (std::vector<int>{0, 0}));
    EXPECT_EQ(server.ConnectionCount(), 1);
    ASSERT_NE(client.CookieManager(), nullptr);
}

TEST(IdHTTPRequest, BorrowedCookieManager) {
    ScriptedServer server;
    server.AddConnection(ConnectionScript()
                             .Respond(HttpResponse("200 OK", {}, "1"))
                             .Respond(HttpResponse("200 OK", {"Set-Cookie: B=2; path=/"}, "2"))
                             .Respond(HttpResponse("200 OK", {}, "3")));
    TIdHTTP client;
    platform::TMemoryStream body;
    {
        TIdCookieManager shared;
        shared.AddServerCookie("A=1; path=/", "127.0.0.1");
        client.SetCookieManager(&shared);
        client.Get(server.Url("/1"), body);
        EXPECT_EQ(client.CookieManager(), &shared);
    }
    // The borrowed manager went away; the client forgets it and makes its own on the next response.
    EXPECT_EQ(client.CookieManager(), nullptr);
    client.Get(server.Url("/2"), body);
    ASSERT_NE(client.CookieManager(), nullptr);
    client.Get(server.Url("/3"), body);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_NE(requests[0].find("\r\nCookie: A=1\r\n"), std::string::npos);
    EXPECT_EQ(requests[1].find("Cookie:"), std::string::npos);
    EXPECT_NE(requests[2].find("\r\nCookie: B=2\r\n"), std::string::npos);
}

TEST(IdHTTPRequest, ConnectionCloseEndsTheConnection) {
    ScriptedServer server;
    server.AddConnection(ConnectionScript().Respond(HttpResponse("200 OK", {"Connection: CLOSE"}, "a")));
    server.AddConnection(ConnectionScript().Respond(HttpResponse("200 OK", {}, "b")));
    const auto owned = app::MakeUpdateClient();
    TIdHTTP& client = *owned;
    platform::TMemoryStream body;
    client.Get(server.Url("/x"), body);
    EXPECT_FALSE(client.IsConnected());
    client.Get(server.Url("/y"), body);
    EXPECT_EQ(body.ToString(), "ab");
    EXPECT_EQ(server.RequestConnections(), (std::vector<int>{0, 1}));
}

TEST(IdHTTPRequest, Http10ServerWithoutKeepAliveIsNotReused) {
    ScriptedServer server;
    server.AddConnection(ConnectionScript().Respond("HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\na"));
    server.AddConnection(
        ConnectionScript().Respond("HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 1\r\n\r\nb"));
    TIdHTTP client;
    platform::TMemoryStream body;
    client.Get(server.Url("/x"), body);
    EXPECT_FALSE(client.IsConnected());
    client.Get(server.Url("/y"), body);
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ(body.ToString(), "ab");
}

TEST(IdHTTPRequest, Version10AsksForKeepAlive) {
    ScriptedServer server;
    server.AddConnection(
        ConnectionScript().Respond("HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 2\r\n\r\nok"));
    TIdHTTP client;
    client.ProtocolVersion = pv1_0;
    platform::TMemoryStream body;
    client.Get(server.Url("/v"), body);
    EXPECT_TRUE(client.IsConnected());
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0],
              "GET /v HTTP/1.0\r\nConnection: keep-alive\r\nContent-Type: text/html\r\nHost: " + HostHeader(server) +
                  "\r\nAccept: text/html, */*\r\nUser-Agent: Mozilla/3.0 (compatible; YERO LiveUpdate)\r\n\r\n");
}

TEST(IdHTTPRequest, WorkingAddressCarriesPortPathAndCredentials) {
    ScriptedServer server;
    server.AddConnection(ConnectionScript().Respond(HttpResponse("200 OK", {}, "1")));
    // A new host name means a new connection, even to the same address.
    server.AddConnection(
        ConnectionScript().Respond(HttpResponse("200 OK", {}, "2")).Respond(HttpResponse("200 OK", {}, "3")));
    TIdHTTP client;
    platform::TMemoryStream body;
    client.Get("http://user:secret@127.0.0.1:" + std::to_string(server.Port()) + "/dir/a.ini#frag", body);
    EXPECT_EQ(client.Request().Username, "user");
    EXPECT_EQ(client.Request().Password, "secret");
    // Another host without a port still dials the port in use; a relative path resolves against the last one.
    client.Get("http://localhost/dir/sub/b.ini", body);
    client.Get("../c.ini", body);
    EXPECT_EQ(body.ToString(), "123");
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), "GET /dir/a.ini HTTP/1.1");
    EXPECT_NE(requests[0].find("\r\nHost: " + HostHeader(server) + "\r\n"), std::string::npos);
    EXPECT_EQ(requests[1].substr(0, requests[1].find("\r\n")), "GET /dir/sub/b.ini HTTP/1.1");
    EXPECT_NE(requests[1].find("\r\nHost: localhost:" + std::to_string(server.Port()) + "\r\n"), std::string::npos);
    EXPECT_EQ(requests[2].substr(0, requests[2].find("\r\n")), "GET /dir/c.ini HTTP/1.1");
    EXPECT_EQ(client.URL().Port, std::to_string(server.Port()));
    EXPECT_EQ(client.URL().Host, "localhost");
}

TEST(IdHTTPRequest, ThroughAProxyTheTargetIsTheWholeAddress) {
    ScriptedServer proxy;
    proxy.AddConnection(ConnectionScript()
                            .Respond("HTTP/1.1 200 OK\r\nProxy-Connection: keep-alive\r\nContent-Length: 2\r\n\r\nvi")
                            .Respond(HttpResponse("200 OK", {}, "a2")));
    TIdHTTP client;
    client.ProtocolVersion = pv1_0;
    client.ProxyParams.SetProxyServer("127.0.0.1");
    client.ProxyParams.SetProxyPort(proxy.Port());
    platform::TMemoryStream body;
    client.Get("http://update.example/fw/list.ini?m=1#x", body);
    EXPECT_EQ(client.Request().RouteKind, rkProxy);
    EXPECT_TRUE(client.IsConnected());
    client.ProtocolVersion = pv1_1;
    client.Get("http://other.example:8080/b.htm", body);
    EXPECT_EQ(body.ToString(), "via2");
    auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0],
              "GET http://update.example:80/fw/list.ini?m=1 HTTP/1.0\r\nContent-Type: text/html\r\n"
              "Proxy-Connection: keep-alive\r\nHost: update.example\r\nAccept: text/html, */*\r\n"
              "User-Agent: Mozilla/3.0 (compatible; YERO LiveUpdate)\r\n\r\n");
    EXPECT_EQ(requests[1].substr(0, requests[1].find("\r\n")), "GET http://other.example:8080/b.htm HTTP/1.1");
    EXPECT_NE(requests[1].find("\r\nHost: other.example:8080\r\n"), std::string::npos);
    EXPECT_EQ(proxy.ConnectionCount(), 1);
}

TEST(IdHTTPRequest, RefusedBeforeAnythingIsSent) {
    ScriptedServer server;
    TIdHTTP client;
    platform::TMemoryStream body;
    // Only a client that knows no port yet fails on an unknown scheme.
    EXPECT_THROW_TEXT(client.Get("ftp://127.0.0.1/x", body), EIdUnknownProtocol, "");
    EXPECT_THROW_TEXT(client.Get("https://127.0.0.1:" + std::to_string(server.Port()) + "/x", body),
                      EIdIOHandlerPropInvalid, "IOHandler value is not valid");
    client.ProtocolVersion = pv1_0;
    EXPECT_THROW_TEXT(client.RunRequest(hmPut, server.Url("/x"), nullptr, &body), net::EIdException,
                      "This request method is supported in HTTP 1.1");
    client.ProtocolVersion = pv1_1;
    EXPECT_THROW(client.Get("http://127.0.0.1:8x/y", body), EConvertError);
    EXPECT_EQ(server.ConnectionCount(), 0);
}

TEST(IdHTTPRequest, HostHeaderOmitsPort80) {
    // Port 80 is no port a test can own, so the request goes to it through a proxy the test owns.
    ScriptedServer proxy;
    proxy.AddConnection(ConnectionScript().Respond(HttpResponse("200 OK", {}, "ok")));
    TIdHTTP client;
    client.ProxyParams.SetProxyServer("127.0.0.1");
    client.ProxyParams.SetProxyPort(proxy.Port());
    platform::TMemoryStream body;
    client.Get("http://update.test:80/a.ini", body);
    EXPECT_EQ(client.Request().Host, "update.test");
    const auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), "GET http://update.test:80/a.ini HTTP/1.1");
    EXPECT_NE(requests[0].find("\r\nHost: update.test\r\n"), std::string::npos) << requests[0];
}

TEST(IdHTTPRequest, PostSendsTheUploadAfterTheHeaders) {
    ScriptedServer server;
    server.AddConnection(ConnectionScript()
                             .Respond(HttpResponse("200 OK", {}, "done"))
                             .Respond(HttpResponse("200 OK", {"Allow: GET"}, "")));
    TIdHTTP client;
    platform::TMemoryStream upload;
    upload.WriteBuffer("name=value", 10);
    platform::TMemoryStream body;
    client.RunRequest(hmPost, server.Url("/form"), &upload, &body);
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string request = server.Requests()[0];
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "POST /form HTTP/1.1");
    EXPECT_NE(request.find("\r\nContent-Length: 10\r\n"), std::string::npos);
    EXPECT_EQ(request.substr(request.size() - 14), "\r\n\r\nname=value");
    EXPECT_EQ(body.ToString(), "done");
    client.RunRequest(hmOptions, server.Url("/*"), nullptr, &body);
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].substr(0, 22), "OPTIONS * HTTP/1.1\r\nCo");
}

}  // namespace
}  // namespace yeroup::http
