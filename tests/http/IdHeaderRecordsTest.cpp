#include "http/IdHeaderRecords.h"

#include <gtest/gtest.h>

#include "http/IdBasicAuthentication.h"
#include "http/IdConvertError.h"
#include "http/IdDateTime.h"
#include "http/IdInternetDate.h"
#include "platform/timezone/TimeZone.h"
#include "tests/support/ExpectThrow.h"

using namespace yeroup::http;
using yeroup::platform::SetTimeZoneQuery;
using yeroup::platform::TimeZoneId;
using yeroup::platform::TTimeZoneInformation;

namespace {

std::vector<std::string> Lines(const TStringList& list) { return {list.begin(), list.end()}; }

// Every test here runs on a machine eight hours east of UTC.
class HeaderRecords : public ::testing::Test {
protected:
    void SetUp() override {
        SetTimeZoneQuery([](TTimeZoneInformation& info) {
            info = {};
            info.Bias = -480;
            return TimeZoneId::tzUnknown;
        });
    }
    void TearDown() override { SetTimeZoneQuery(nullptr); }

    static TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        TDateTime date = 0;
        TDateTime time = 0;
        EXPECT_TRUE(TryEncodeDate(y, mo, d, date));
        EXPECT_TRUE(TryEncodeTime(h, mi, s, 0, time));
        return date + time;
    }

    static void Receive(TIdEntityHeaderInfo& record, std::initializer_list<const char*> lines) {
        record.HeaderLines.Clear();
        for (const char* line : lines) record.HeaderLines.Add(line);
        record.ReadHeaders();
    }
};

}  // namespace

TEST_F(HeaderRecords, ClearedRequestWithAHostWritesTheDefaultBlock) {
    TIdRequestHeaderInfo request;
    request.Host = "update.example.com";
    request.WriteHeaders();
    EXPECT_EQ(Lines(request.HeaderLines),
              (std::vector<std::string>{"Content-Type: text/html", "Host: update.example.com", "Accept: text/html, */*",
                                        "User-Agent: Mozilla/3.0 (compatible; YERO LiveUpdate)"}));
    EXPECT_EQ(request.Authenticator(), nullptr);
}

TEST_F(HeaderRecords, EveryRequestFieldIsWrittenInOrder) {
    TIdRequestHeaderInfo r;
    r.Connection = "keep-alive";
    r.ContentVersion = "1";
    r.ContentEncoding = "gzip";
    r.ContentLanguage = "zh";
    r.SetContentLength(0);
    r.CacheControl = "no-cache";
    r.Date = At(1994, 11, 6, 8, 49, 37);
    r.Expires = At(1994, 11, 7);
    r.Pragma = "no-cache";
    r.ProxyConnection = "close";
    r.Host = "h";
    r.AcceptCharSet = "gb2312";
    r.AcceptEncoding = "identity";
    r.AcceptLanguage = "zh-cn";
    r.From = "me@h";
    r.Referer = "http://h/";
    r.LastModified = At(1994, 11, 1);
    r.ContentRangeStart = 100;
    r.ContentRangeEnd = 200;
    r.WriteHeaders();
    EXPECT_EQ(Lines(r.HeaderLines), (std::vector<std::string>{"Connection: keep-alive",
                                                              "Content-Version: 1",
                                                              "Content-Encoding: gzip",
                                                              "Content-Language: zh",
                                                              "Content-Type: text/html",
                                                              "Content-Length: 0",
                                                              "Cache-control: no-cache",
                                                              "Date: Sun, 6 Nov 1994 08:49:37 +0800",
                                                              "Expires: Mon, 7 Nov 1994 00:00:00 +0800",
                                                              "Pragma: no-cache",
                                                              "Proxy-Connection: close",
                                                              "Host: h",
                                                              "Accept: text/html, */*",
                                                              "Accept-Charset: gb2312",
                                                              "Accept-Encoding: identity",
                                                              "Accept-Language: zh-cn",
                                                              "From: me@h",
                                                              "Referer: http://h/",
                                                              "User-Agent: Mozilla/3.0 (compatible; YERO LiveUpdate)",
                                                              "If-Modified-Since: Tue, 1 Nov 1994 00:00:00 +0800",
                                                              "Range: bytes=100-200"}));
}

TEST_F(HeaderRecords, RangeHeaderNeedsAStartOrAnEnd) {
    TIdRequestHeaderInfo r;
    r.ContentRangeStart = 100;
    r.WriteHeaders();
    EXPECT_EQ(r.HeaderLines.HeaderValue("Range"), "bytes=100-");
    r.ContentRangeStart = 0;
    r.WriteHeaders();
    EXPECT_EQ(r.HeaderLines.FindHeader("Range"), -1);
    r.ContentRangeEnd = 4294967295;
    r.WriteHeaders();
    EXPECT_EQ(r.HeaderLines.HeaderValue("Range"), "bytes=0-4294967295");
    r.ContentRangeStart = std::int64_t{5} << 30;  // past 4 GiB
    r.ContentRangeEnd = 0;
    r.WriteHeaders();
    EXPECT_EQ(r.HeaderLines.HeaderValue("Range"), "bytes=5368709120-");
}

TEST_F(HeaderRecords, CustomHeadersFollowAndRequestFieldsOverwriteThemInPlace) {
    TIdRequestHeaderInfo r;
    r.CustomHeaders.Add("X-First: 1");
    r.CustomHeaders.Add("user-agent: Custom/1.0");
    r.CustomHeaders.Add("X-Last: 2");
    r.WriteHeaders();
    EXPECT_EQ(Lines(r.HeaderLines), (std::vector<std::string>{"Content-Type: text/html", "X-First: 1",
                                                              "User-Agent: Mozilla/3.0 (compatible; YERO LiveUpdate)",
                                                              "X-Last: 2", "Accept: text/html, */*"}));
    // Writing twice gives the same block: nothing accumulates.
    r.WriteHeaders();
    EXPECT_EQ(r.HeaderLines.Count(), 5);
}

TEST_F(HeaderRecords, BasicAuthenticationCreatesAndKeepsAnAuthenticator) {
    TIdRequestHeaderInfo r;
    r.Username = "Aladdin";
    r.Password = "open sesame";
    r.WriteHeaders();
    EXPECT_EQ(r.HeaderLines.FindHeader("Authorization"), -1);

    r.BasicAuthentication = true;
    r.WriteHeaders();
    EXPECT_EQ(r.HeaderLines.HeaderValue("Authorization"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    ASSERT_NE(dynamic_cast<TIdBasicAuthentication*>(r.Authenticator()), nullptr);

    // The kept authenticator answers from now on, whatever the record says.
    r.BasicAuthentication = false;
    r.Username = "other";
    r.WriteHeaders();
    EXPECT_EQ(r.HeaderLines.HeaderValue("Authorization"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    r.FreeAuthenticator();
    r.WriteHeaders();
    EXPECT_EQ(r.HeaderLines.FindHeader("Authorization"), -1);
}

TEST_F(HeaderRecords, ClearingKeepsWhatItShould) {
    TIdRequestHeaderInfo r;
    r.Accept = "x";
    r.AcceptCharSet = "y";
    r.UserAgent = "z";
    r.BasicAuthentication = true;
    r.Host = "kept";
    r.Username = "kept";
    r.CacheControl = "kept";
    r.Pragma = "kept";
    r.CustomHeaders.Add("X: kept");
    r.ContentType = "a/b";
    r.SetContentLength(5);
    r.Date = 1;
    r.HeaderLines.Add("Old: line");
    r.Clear();
    EXPECT_EQ(r.Accept, "text/html, */*");
    EXPECT_EQ(r.AcceptCharSet, "");
    EXPECT_EQ(r.UserAgent, "Mozilla/3.0 (compatible; YERO LiveUpdate)");
    EXPECT_FALSE(r.BasicAuthentication);
    EXPECT_EQ(r.Host, "kept");
    EXPECT_EQ(r.Username, "kept");
    EXPECT_EQ(r.CacheControl, "kept");
    EXPECT_EQ(r.Pragma, "kept");
    EXPECT_EQ(r.CustomHeaders.Count(), 1);
    EXPECT_EQ(r.ContentType, "text/html");
    EXPECT_EQ(r.ContentLength(), -1);
    EXPECT_TRUE(r.LengthGiven());  // clearing does not go through the setter
    EXPECT_EQ(r.Date, 0);
    EXPECT_EQ(r.HeaderLines.Count(), 0);

    TIdResponseHeaderInfo response;
    response.Location = "l";
    response.Server = "s";
    response.ProxyConnection = "kept";
    response.WWWAuthenticate.Add("Basic");
    response.ProxyAuthenticate.Add("Basic");
    response.Clear();
    EXPECT_EQ(response.Location, "");
    EXPECT_EQ(response.Server, "");
    EXPECT_EQ(response.ProxyConnection, "kept");
    EXPECT_EQ(response.WWWAuthenticate.Count(), 0);
    EXPECT_EQ(response.ProxyAuthenticate.Count(), 0);
}

TEST_F(HeaderRecords, ResponseReadsEveryField) {
    TIdResponseHeaderInfo r;
    Receive(r, {"Server: nginx", "Location: /next", "Proxy-Connection: close", "Connection: keep-alive",
                "Content-Version: 2", "Content-Encoding: identity", "Content-Language: en",
                "Content-Type: application/zip", "content-length:  1234 ", "Date: Sun, 06 Nov 1994 08:49:37 GMT",
                "Last-Modified: Sunday, 06-Nov-94 08:49:37 GMT", "Expires: Sun Nov  6 08:49:37 1994",
                "Pragma: no-cache", "Content-Range: bytes 100-1333/5000", "WWW-Authenticate: Basic realm=\"a\"",
                "Proxy-Authenticate: Basic realm=\"p\"", "WWW-Authenticate: Digest realm=\"b\""});
    EXPECT_EQ(r.Server, "nginx");
    EXPECT_EQ(r.Location, "/next");
    EXPECT_EQ(r.ProxyConnection, "close");
    EXPECT_EQ(r.Connection, "keep-alive");
    EXPECT_EQ(r.ContentVersion, "2");
    EXPECT_EQ(r.ContentEncoding, "identity");
    EXPECT_EQ(r.ContentLanguage, "en");
    EXPECT_EQ(r.ContentType, "application/zip");
    EXPECT_EQ(r.ContentLength(), 1234);
    EXPECT_TRUE(r.LengthGiven());
    const TDateTime local = At(1994, 11, 6, 16, 49, 37);
    EXPECT_NEAR(r.Date, local, 1e-8);
    EXPECT_NEAR(r.LastModified, local, 1e-8);
    EXPECT_NEAR(r.Expires, local, 1e-8);
    EXPECT_EQ(r.Pragma, "no-cache");
    EXPECT_EQ(r.ContentRangeStart, 100);
    EXPECT_EQ(r.ContentRangeEnd, 1333);
    EXPECT_EQ(Lines(r.WWWAuthenticate), (std::vector<std::string>{"Basic realm=\"a\"", "Digest realm=\"b\""}));
    EXPECT_EQ(Lines(r.ProxyAuthenticate), (std::vector<std::string>{"Basic realm=\"p\""}));
}

TEST_F(HeaderRecords, MissingAndUnreadableValuesFallBack) {
    TIdResponseHeaderInfo r;
    r.WWWAuthenticate.Add("stale");
    Receive(r, {"Content-Length: abc", "Date: yesterday"});
    EXPECT_EQ(r.ContentType, "");  // no default on reading
    EXPECT_EQ(r.ContentLength(), -1);
    EXPECT_FALSE(r.LengthGiven());
    EXPECT_EQ(r.Date, 0);
    EXPECT_EQ(r.LastModified, 0);
    EXPECT_EQ(r.Expires, 0);
    EXPECT_EQ(r.WWWAuthenticate.Count(), 0);

    Receive(r, {"Content-Length: -5"});
    EXPECT_EQ(r.ContentLength(), -1);
    EXPECT_FALSE(r.LengthGiven());
    Receive(r, {"Content-Length: 0"});
    EXPECT_EQ(r.ContentLength(), 0);
    EXPECT_TRUE(r.LengthGiven());
    Receive(r, {"Content-Length: 99999999999"});
    EXPECT_FALSE(r.LengthGiven());
}

TEST_F(HeaderRecords, ExpiresInSecondsCountsFromNow) {
    TIdResponseHeaderInfo r;
    for (int seconds : {0, 3600, 86400}) {
        const TDateTime before = Now();
        Receive(r, {("Expires: " + std::to_string(seconds)).c_str()});
        const TDateTime after = Now();
        EXPECT_GE(r.Expires, before + seconds / kSecondsPerDay - 1e-9) << seconds;
        EXPECT_LE(r.Expires, after + seconds / kSecondsPerDay + 1e-9) << seconds;
    }
}

TEST_F(HeaderRecords, ContentRangeThatIsNotANumberFailsTheRead) {
    TIdResponseHeaderInfo r;
    for (const char* range :
         {"Content-Range: bytes x-10/20", "Content-Range: bytes 1-y/20", "Content-Range: bytes */1234"}) {
        r.HeaderLines.Clear();
        r.HeaderLines.Add(range);
        EXPECT_THROW(r.ReadHeaders(), EConvertError) << range;
    }
    r.HeaderLines.Clear();
    r.HeaderLines.Add("Content-Range: bytes x-10/20");
    EXPECT_THROW_TEXT(r.ReadHeaders(), EConvertError, "'x' is not a valid integer value");
}

TEST_F(HeaderRecords, FailingZoneServiceFailsDateReadsAndWrites) {
    SetTimeZoneQuery([](TTimeZoneInformation&) { return TimeZoneId::tzInvalid; });
    TIdResponseHeaderInfo response;
    response.HeaderLines.Add("Date: Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_THROW(response.ReadHeaders(), EIdFailedToRetreiveTimeZoneInfo);
    TIdRequestHeaderInfo request;
    request.WriteHeaders();  // no dates to write: no zone needed
    request.Date = 1;
    EXPECT_THROW(request.WriteHeaders(), EIdFailedToRetreiveTimeZoneInfo);
}

TEST_F(HeaderRecords, ServerSideRequestReadSplitsTheRange) {
    TIdRequestHeaderInfo r;
    Receive(r, {"Host: h", "Accept: */*", "Accept-Charset: gbk", "Accept-Encoding: gzip", "Accept-Language: zh",
                "From: f", "Referer: r", "User-Agent: ua", "Range: bytes=500-999", "Content-Length: 3"});
    EXPECT_EQ(r.Host, "h");
    EXPECT_EQ(r.Accept, "*/*");
    EXPECT_EQ(r.AcceptCharSet, "gbk");
    EXPECT_EQ(r.AcceptEncoding, "gzip");
    EXPECT_EQ(r.AcceptLanguage, "zh");
    EXPECT_EQ(r.From, "f");
    EXPECT_EQ(r.Referer, "r");
    EXPECT_EQ(r.UserAgent, "ua");
    EXPECT_EQ(r.ContentRangeStart, 500);
    EXPECT_EQ(r.ContentRangeEnd, 999);
    EXPECT_EQ(r.ContentLength(), 3);
    Receive(r, {"Range: bytes=x-"});
    EXPECT_EQ(r.ContentRangeStart, 0);
    EXPECT_EQ(r.ContentRangeEnd, 0);
}

TEST_F(HeaderRecords, CopyingTakesOnlyTheListedFields) {
    TIdRequestHeaderInfo source;
    source.Accept = "a";
    source.AcceptCharSet = "b";
    source.AcceptEncoding = "c";
    source.AcceptLanguage = "d";
    source.From = "e";
    source.Password = "f";
    source.Referer = "g";
    source.UserAgent = "h";
    source.Username = "i";
    source.BasicAuthentication = true;
    source.Host = "not copied";
    source.ContentType = "not copied";
    TIdRequestHeaderInfo copy;
    copy.Assign(source);
    EXPECT_EQ(copy.Accept + copy.AcceptCharSet + copy.AcceptEncoding + copy.AcceptLanguage + copy.From + copy.Password +
                  copy.Referer + copy.UserAgent + copy.Username,
              "abcdefghi");
    EXPECT_TRUE(copy.BasicAuthentication);
    EXPECT_EQ(copy.Host, "");
    EXPECT_EQ(copy.ContentType, "text/html");

    TIdResponseHeaderInfo entitySource;
    entitySource.HeaderLines.Add("X: 1");
    entitySource.ContentType = "t";
    entitySource.SetContentLength(7);
    entitySource.ContentRangeStart = 1;
    entitySource.Date = 2;
    entitySource.Connection = "not copied";
    entitySource.CacheControl = "not copied";
    TIdResponseHeaderInfo entityCopy;
    static_cast<TIdEntityHeaderInfo&>(entityCopy).Assign(entitySource);
    EXPECT_EQ(Lines(entityCopy.HeaderLines), (std::vector<std::string>{"X: 1"}));
    EXPECT_EQ(entityCopy.ContentType, "t");
    EXPECT_EQ(entityCopy.ContentLength(), 7);
    EXPECT_TRUE(entityCopy.LengthGiven());
    EXPECT_EQ(entityCopy.ContentRangeStart, 1);
    EXPECT_EQ(entityCopy.Date, 2);
    EXPECT_EQ(entityCopy.Connection, "");
    EXPECT_EQ(entityCopy.CacheControl, "");
}

TEST_F(HeaderRecords, ProxyCredentialsGoWithTheirProxyOnly) {
    TIdProxyConnectionInfo proxy;
    TIdHeaderList headers;
    proxy.WriteHeaders(headers);
    EXPECT_EQ(headers.Count(), 0);

    proxy.SetProxyServer("proxy.example");
    proxy.SetProxyPort(3128);
    proxy.ProxyUsername = "u";
    proxy.ProxyPassword = "p";
    proxy.BasicAuthentication = true;
    proxy.WriteHeaders(headers);
    EXPECT_EQ(headers.HeaderValue("Proxy-Authorization"), "Basic dTpw");
    ASSERT_NE(proxy.Authenticator(), nullptr);

    proxy.SetProxyServer("PROXY.example");  // the same name
    proxy.SetProxyPort(3128);
    EXPECT_NE(proxy.Authenticator(), nullptr);
    proxy.SetProxyPort(8080);
    EXPECT_EQ(proxy.Authenticator(), nullptr);
    proxy.WriteHeaders(headers);
    proxy.SetProxyServer("other.example");
    EXPECT_EQ(proxy.Authenticator(), nullptr);

    TIdProxyConnectionInfo copy;
    copy.Assign(proxy);
    EXPECT_EQ(copy.ProxyServer(), "other.example");
    EXPECT_EQ(copy.ProxyPort(), 8080);
    EXPECT_EQ(copy.ProxyUsername, "u");
    EXPECT_EQ(copy.ProxyPassword, "p");
    EXPECT_TRUE(copy.BasicAuthentication);

    proxy.Clear();
    EXPECT_EQ(proxy.ProxyServer(), "");
    EXPECT_EQ(proxy.ProxyPort(), 0);
    EXPECT_EQ(proxy.ProxyUsername, "");
    EXPECT_EQ(proxy.ProxyPassword, "");
    EXPECT_TRUE(proxy.BasicAuthentication);
}
