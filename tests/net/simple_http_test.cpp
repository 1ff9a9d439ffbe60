// TSimpleHttp against a real HTTP server on 127.0.0.1 (tests/support/http_test_server.py): what
// goes out, what comes back, and every way a server can fail the game.
#include "net/simple_http.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "files/file.h"
#include "support/http_test_server.h"
#include "support/test_support.h"

namespace {

using qztest::THttpTestServer;
using Clock = std::chrono::steady_clock;

// Every test here works the same way: a local server is given a plan of replies, a TSimpleHttp is
// pointed at it, and the test polls until the transfer ends. The two helpers put a deadline on
// that polling, so a transfer that hangs fails its test instead of blocking the run.
class SimpleHttpTest : public ::testing::Test {
protected:
    // Runs before each TEST_F body, so the variables are gone before the first request. They
    // belong to the whole process and are not put back afterwards.
    void SetUp() override {
        // No request of a test may leave the machine through a proxy.
        for (char const* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY",
                                 "all_proxy", "HTTP_PROXY"}) {
            unsetenv(name);
        }
    }

    // Polls until the transfer ends or the deadline passes; the last status.
    static int Await(TSimpleHttp& http, double seconds = 5) {
        // The seconds are a double, so the deadline may be a fraction of a second.
        auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        int status = http.GetStatus();
        // A transfer still running at the deadline comes back as kRunning, which matches neither
        // kFinished nor kFailed and so fails the caller's check.
        while (status == TSimpleHttp::kRunning && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            status = http.GetStatus();
        }
        return status;
    }

    // Polls (through http, which advances every transfer) until only http's own transfer is
    // left: every one let go has ended and been freed.
    static bool AwaitOnlyCurrent(TSimpleHttp& http, double seconds = 5) {
        auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        // The count is shared by all TSimpleHttp objects. The caller's own transfer still counts
        // after it has finished, which is why the goal is 1 and not 0.
        while (TSimpleHttp::_liveTransfers() > 1 && Clock::now() < deadline) {
            http.GetStatus();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return TSimpleHttp::_liveTransfers() == 1;
    }
};

std::string Encoded(std::string const& value) {
    str out;
    // Appends to an empty str, so the result is exactly what one value turns into.
    AppendHttpArgValue(out, value.c_str());
    return out.c_str();
}

TEST(HttpArgEncoding, EncodesExactlyTheTwentyFourCharacters) {
    std::string const encoded = " \"#$%&+,/:;<=>?@[\\]^`{|}";
    ASSERT_EQ(encoded.size(), 24u);
    // Starts at 1 because the value travels as a C string, where a zero byte would end it.
    for (int byte = 1; byte < 256; ++byte) {
        std::string value(1, char(byte));
        // Room for the longest form, such as "%20", and its terminator.
        char expected[4];
        if (encoded.find(char(byte)) != std::string::npos) {
            std::snprintf(expected, sizeof expected, "%%%02X", byte);
        } else {
            // Everything outside the list must pass through as the same single byte, control
            // characters and bytes from 128 up included.
            std::snprintf(expected, sizeof expected, "%c", byte);
        }
        EXPECT_EQ(Encoded(value), expected) << "byte " << byte;
    }
    EXPECT_EQ(Encoded("x y"), "x%20y");
    EXPECT_EQ(Encoded("a/b=c"), "a%2Fb%3Dc");
    str out("keep");
    // A null value appends nothing and leaves the text already there alone.
    AppendHttpArgValue(out, nullptr);
    EXPECT_STREQ(out.c_str(), "keep");
}

// One object makes all three requests in turn. The server numbers requests from 1, so the GET is
// 1, the small POST 2 and the large POST 3.
TEST_F(SimpleHttpTest, GetAndPostSendTheArgumentsAndTheUserAgent) {
    THttpTestServer server(R"({"*": {"body": "answer"}})");
    ASSERT_GT(server.Port(), 0);
    TSimpleHttp http;

    http.Init(server.Url("/go/hiscore").c_str(), false, nullptr);
    http.AddArg("a", "x y");
    // A raw plus in a query is commonly read as a space, so it has to leave as %2B.
    http.AddArg("b", "1+1");
    http.AddArg("n", -12);
    // A null value still sends its name: the line checked below ends in "none=" with nothing after
    // it.
    http.AddArg("none", static_cast<char const*>(nullptr));
    http.DoRequest(1);
    ASSERT_EQ(Await(http), TSimpleHttp::kFinished);
    EXPECT_STREQ(http.GetContents(), "answer");
    THttpTestServer::TRequest get;
    ASSERT_TRUE(server.WaitForRequest(1, &get));
    // Arguments appear in the order they were added, the first after "?" and the others after "&".
    EXPECT_EQ(get.line, "GET /go/hiscore?a=x%20y&b=1%2B1&n=-12&none= HTTP/1.1");
    EXPECT_NE(get.headers.find("User-Agent: qzlib/Mac\r\n"), std::string::npos) << get.headers;
    EXPECT_EQ(get.body, "");

    // A body past 1 MiB is where the transport would ask for "Expect: 100-continue".
    std::string big(1500000, 'v');
    // The second round adds 1,500,000 bytes, past the 1,048,576 of 1 MiB. The letter v is not
    // escaped, so the body holds the value as it is.
    for (bool large : {false, true}) {
        http.Init(server.Url("/go/hiscore").c_str(), true, nullptr);
        http.AddArg("a", "x y");
        http.AddArg("b", "1+1");
        if (large) {
            http.AddArg("big", big.c_str());
        }
        http.DoRequest(1);
        ASSERT_EQ(Await(http), TSimpleHttp::kFinished);
        THttpTestServer::TRequest post;
        ASSERT_TRUE(server.WaitForRequest(large ? 3 : 2, &post));
        // With POST the arguments move to the body, and the request line carries the bare path.
        EXPECT_EQ(post.line, "POST /go/hiscore HTTP/1.1");
        EXPECT_EQ(post.body, large ? "a=x%20y&b=1%2B1&big=" + big : "a=x%20y&b=1%2B1");
        EXPECT_NE(post.headers.find("User-Agent: qzlib/Mac\r\n"), std::string::npos);
        EXPECT_EQ(post.headers.find("Expect:"), std::string::npos) << post.headers;
    }
}

TEST_F(SimpleHttpTest, RawBytesGoOutUnchangedAndARawSpaceInAGetIsRefused) {
    THttpTestServer server(R"({"*": {"body": "ok"}})");
    ASSERT_GT(server.Port(), 0);
    TSimpleHttp http;

    // A name with a space: POST carries it raw in the body; in a GET the address is not one.
    http.Init(server.Url("/p").c_str(), false, nullptr);
    http.AddArg("my name", "1");
    // Capture begins before DoRequest, so the debug line is caught whether it is written there or
    // during the polling.
    testing::internal::CaptureStderr();
    http.DoRequest(1);
    int refused = Await(http);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(refused, TSimpleHttp::kFailed);
    EXPECT_EQ(http.GetContents(), nullptr);
    EXPECT_NE(log.find("http: the address is refused"), std::string::npos) << log;
    // The line may say that the address is refused, but must not repeat the argument that caused
    // it.
    EXPECT_EQ(log.find("my name"), std::string::npos) << log;

    http.Init(server.Url("/p").c_str(), true, nullptr);
    http.AddArg("my name", "1");
    http.DoRequest(1);
    ASSERT_EQ(Await(http), TSimpleHttp::kFinished);
    THttpTestServer::TRequest post;
    // The refused GET never reached the server: this POST is its first request.
    ASSERT_TRUE(server.WaitForRequest(1, &post));
    // Only values are escaped, names are not, so the space in the name arrives as a space.
    EXPECT_EQ(post.body, "my name=1");

    http.Init(server.Url("/u").c_str(), false, nullptr);
    // The two byte runs are UTF-8 for an accented e and a check mark. Neither they nor the
    // punctuation around them are among the 24 escaped characters, so the server must see the same
    // bytes.
    http.AddArg("v", "~caf\xC3\xA9-\xE2\x9C\x93!*'()");
    http.DoRequest(1);
    ASSERT_EQ(Await(http), TSimpleHttp::kFinished);
    THttpTestServer::TRequest get;
    ASSERT_TRUE(server.WaitForRequest(2, &get));
    EXPECT_EQ(get.line, "GET /u?v=~caf\xC3\xA9-\xE2\x9C\x93!*'() HTTP/1.1");
}

TEST_F(SimpleHttpTest, RepliesArriveWholeAndTerminated) {
    // The four replies differ in how their end is known: an announced length, chunks, or, where
    // the length is null, no announcement at all.
    THttpTestServer server(R"({"/empty": {"body": ""},
                               "/big": {"size": 1000000},
                               "/chunked": {"size": 1000000, "chunked": true},
                               "/unannounced": {"size": 300000, "length": null}})");
    ASSERT_GT(server.Port(), 0);
    TSimpleHttp http;
    // With no request started the status is kFailed, both before Init and after it. Only DoRequest
    // changes that.
    EXPECT_EQ(http.GetStatus(), TSimpleHttp::kFailed);
    EXPECT_EQ(http.GetContents(), nullptr);
    http.Init(server.Url("/empty").c_str(), false, nullptr);
    EXPECT_EQ(http.GetStatus(), TSimpleHttp::kFailed);

    http.DoRequest(1);
    ASSERT_EQ(Await(http), TSimpleHttp::kFinished);
    // An empty reply is an empty string, while a failed one gives null, so callers can tell them
    // apart.
    ASSERT_NE(http.GetContents(), nullptr);
    EXPECT_STREQ(http.GetContents(), "");

    struct Case {
        char const* path;
        size_t size;
    } const cases[] = {{"/big", 1000000}, {"/chunked", 1000000}, {"/unannounced", 300000}};
    for (Case const& c : cases) {
        http.Init(server.Url(c.path).c_str(), false, nullptr);
        http.DoRequest(1);
        ASSERT_EQ(Await(http), TSimpleHttp::kFinished) << c.path;
        char const* reply = http.GetContents();
        ASSERT_NE(reply, nullptr);
        // The server fills a reply of a given size with the digits 0 to 9 over and over. Both
        // sizes are multiples of ten, so the resize below cuts nothing off.
        std::string expected;
        while (expected.size() < c.size) {
            expected += "0123456789";
        }
        expected.resize(c.size);
        // strlen can only equal the size if the terminator comes right after the last byte, with
        // no zero byte earlier.
        ASSERT_EQ(std::strlen(reply), c.size) << c.path;
        EXPECT_TRUE(std::string(reply) == expected) << c.path;
        EXPECT_EQ(http._received(), c.size);
        // The extra byte is for the terminator. The upper bound allows a buffer that grows by
        // doubling: for 1,000,000 bytes the capacity must lie between 1,000,001 and 2,000,002.
        EXPECT_GE(http._capacity(), c.size + 1);
        EXPECT_LE(http._capacity(), 2 * (c.size + 1));
        // The reply stays readable while the status is polled again.
        EXPECT_EQ(http.GetStatus(), TSimpleHttp::kFinished);
        // Compares pointers, not text: another poll must not move the buffer.
        EXPECT_EQ(http.GetContents(), reply);
    }
}

TEST_F(SimpleHttpTest, ATransferLetGoRunsToItsEndAndOnlyTheNewOneIsReported) {
    // "old reply" is 9 bytes, sent 3 at a time with 0.1 s between pieces, which keeps it running
    // long enough for the new request to overtake it.
    THttpTestServer server(R"({"/old": {"body": "old reply", "action": "trickle",
                                         "bytes": 3, "interval": 0.1},
                               "/new": {"body": "new reply"},
                               "/gone": {"body": "gone"}})");
    ASSERT_GT(server.Port(), 0);
    TSimpleHttp http;
    http.Init(server.Url("/old").c_str(), false, nullptr);
    http.DoRequest(1);
    // The old one is under way at the server before the new one starts.
    auto deadline = Clock::now() + std::chrono::seconds(5);
    // Polling is what moves the transfer on, so the loop must call GetStatus and not merely sleep.
    while (server.RequestCount() < 1 && Clock::now() < deadline) {
        EXPECT_EQ(http.GetStatus(), TSimpleHttp::kRunning);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(server.RequestCount(), 1);

    // Using the object again while "/old" is running lets that transfer go without cancelling it.
    http.Init(server.Url("/new").c_str(), false, nullptr);
    http.DoRequest(1);
    ASSERT_EQ(Await(http), TSimpleHttp::kFinished);
    EXPECT_STREQ(http.GetContents(), "new reply");
    EXPECT_EQ(TSimpleHttp::_liveTransfers(), 2);  // the old one still trickling
    ASSERT_TRUE(AwaitOnlyCurrent(http));
    // Its end changed nothing of the current reply.
    EXPECT_EQ(http.GetStatus(), TSimpleHttp::kFinished);
    EXPECT_STREQ(http.GetContents(), "new reply");

    // Let go before it was ever polled: it still reaches the server, and is freed.
    {
        // The object is destroyed at the end of this block, right after DoRequest, so from then on
        // only polls of another object can carry its transfer forward.
        TSimpleHttp once;
        once.Init(server.Url("/gone").c_str(), false, nullptr);
        once.DoRequest(1);
    }
    http.Init(server.Url("/new").c_str(), false, nullptr);
    http.DoRequest(1);
    ASSERT_EQ(Await(http), TSimpleHttp::kFinished);
    ASSERT_TRUE(AwaitOnlyCurrent(http));
    bool sawGone = false;
    // Requests 1 and 2 were "/old" and the first "/new". The last two use separate connections and
    // may arrive in either order, so both are searched for "/gone".
    for (int i = 3; i <= 4; ++i) {
        THttpTestServer::TRequest r;
        ASSERT_TRUE(server.WaitForRequest(i, &r));
        sawGone = sawGone || r.line == "GET /gone HTTP/1.1";
    }
    EXPECT_EQ(server.RequestCount(), 4);
    EXPECT_TRUE(sawGone);
}

// Each case must end in kFailed, with null contents and a single line on stderr that names the
// cause. One object runs them all, so each case also shows that the failure before it left nothing
// behind.
TEST_F(SimpleHttpTest, EveryBadReplyFailsWithOneDebugLineAndNoContents) {
    THttpTestServer server(R"({"/reset": {"action": "reset"},
                               "/cut": {"body": "01234567890123456789012345678901234567890123456789",
                                        "length": 100},
                               "/garbage": {"action": "garbage"},
                               "/302": {"status": 302, "headers": {"Location": "/elsewhere"}},
                               "/404": {"status": 404, "body": "not here"},
                               "/500": {"status": 500, "body": "broken"},
                               "/stall": {"action": "stall"},
                               "/trickle": {"size": 100, "action": "trickle",
                                            "bytes": 1, "interval": 0.05},
                               "/huge": {"size": 9437184},
                               "/hugeunannounced": {"size": 9437184, "length": null}})");
    ASSERT_GT(server.Port(), 0);

    // A port where nothing listens: bound, so nobody else takes it, but never listening.
    int closed = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(closed, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, which makes the system choose a free one. getsockname then
    // tells which.
    ASSERT_EQ(bind(closed, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(closed, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::string closedUrl = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

    // "/cut" sends 50 bytes but announces 100, hence "50 bytes remaining". The two huge replies
    // are 9 MiB each: one states its length up front, the other does not, so it has to be caught
    // while it arrives. Port 99999 is above 65535, the highest there is.
    struct Case {
        std::string url;
        char const* failure;  // what the debug line says (the transport's words for most)
    } const cases[] = {
        {closedUrl, "connect"},
        {server.Url("/reset"), "reset"},
        {server.Url("/cut"), "50 bytes remaining"},
        {server.Url("/garbage"), "HTTP/0.9"},
        {server.Url("/302"), "HTTP status 302"},
        {server.Url("/404"), "HTTP status 404"},
        {server.Url("/500"), "HTTP status 500"},
        {server.Url("/stall"), "timed out"},
        {server.Url("/trickle"), "timed out"},
        {server.Url("/huge"), "Maximum file size"},
        {server.Url("/hugeunannounced"), "larger than the limit"},
        {"ftp://127.0.0.1/file", "its scheme is not http or https"},
        {"file:///etc/passwd", "its scheme is not http or https"},
        {"no address at all", "http: the address is refused"},
        {"", "http: the address is refused"},
        {"http://127.0.0.1:99999/", "http: the address is refused"},
    };
    TSimpleHttp http;
    // The limit covers the whole transfer, not just silence. "/trickle" sends 100 bytes one at a
    // time, 0.05 s apart, about 5 s in all, so it runs out of time although data keeps coming.
    http.mTotalTimeoutMs = 300;
    for (Case const& c : cases) {
        http.Init(c.url.c_str(), false, nullptr);
        // Goes along with every case so that the check on the log below can show that argument
        // values stay out of it.
        http.AddArg("password", "hunter2");
        testing::internal::CaptureStderr();
        http.DoRequest(1);
        int status = Await(http);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, TSimpleHttp::kFailed) << c.url;
        EXPECT_EQ(http.GetContents(), nullptr) << c.url;
        // rfind with position 0 matches only at the very start, so this tests for a prefix.
        EXPECT_EQ(log.rfind("http: ", 0), 0u) << c.url << ": " << log;
        EXPECT_NE(log.find(c.failure), std::string::npos) << c.url << ": " << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.url << ": " << log;
        EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
        // However large the reply, the buffer stops at the limit.
        EXPECT_LE(http._received(), TSimpleHttp::kMaxReply) << c.url;
        EXPECT_LE(http._capacity(), 2 * (TSimpleHttp::kMaxReply + 1)) << c.url;
    }
    // Held open until all cases have run, because closing it would give the port back to the
    // system.
    close(closed);
}

TEST_F(SimpleHttpTest, HttpsChecksTheCertificateAndTheHostName) {
    qztest::TempDir dir;
    // Makes a self-signed certificate and its key, valid for the given address or host name, and
    // returns the exit status of openssl. What openssl printed goes to the .err file, which the
    // assertions show on failure.
    auto makeCert = [&](std::string const& name, std::string const& altName) {
        return qztest::RunProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                   "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
                                   "-subj", "/CN=qz test", "-addext", "subjectAltName=" + altName,
                                   "-keyout", dir.Join(name + ".key"), "-out",
                                   dir.Join(name + ".pem")},
                                  dir.Join(name + ".err"));
    };
    ASSERT_EQ(makeCert("local", "IP:127.0.0.1"), 0) << dir.ReadFile("local.err");
    ASSERT_EQ(makeCert("other", "DNS:other.invalid"), 0) << dir.ReadFile("other.err");

    std::string const plan = R"({"*": {"body": "secure"}})";
    THttpTestServer local(plan, dir.Join("local.pem"), dir.Join("local.key"));
    THttpTestServer other(plan, dir.Join("other.pem"), dir.Join("other.key"));
    ASSERT_GT(local.Port(), 0);
    ASSERT_GT(other.Port(), 0);
    // A server given a certificate and key must hand out https addresses, or the cases below would
    // test plain HTTP.
    ASSERT_EQ(local.Url("/").rfind("https://", 0), 0u);

    struct Case {
        THttpTestServer const* server;
        std::string ca;
        int status;
    } const cases[] = {
        {&local, "", TSimpleHttp::kFailed},  // the system's store does not know it
        {&local, dir.Join("local.pem"), TSimpleHttp::kFinished},
        {&other, dir.Join("other.pem"), TSimpleHttp::kFailed},  // trusted, but for another host
    };
    // A new object for each case, so no setting or connection carries over from the one before.
    for (Case const& c : cases) {
        TSimpleHttp http;
        // The string belongs to cases, which outlives http, so the pointer stays good for the
        // whole transfer.
        http.mCaFile = c.ca.c_str();
        http.Init(c.server->Url("/s").c_str(), false, nullptr);
        testing::internal::CaptureStderr();
        http.DoRequest(1);
        int status = Await(http);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << c.ca << ": " << log;
        if (c.status == TSimpleHttp::kFinished) {
            EXPECT_STREQ(http.GetContents(), "secure");
        } else {
            EXPECT_EQ(http.GetContents(), nullptr);
        }
    }
}

TEST_F(SimpleHttpTest, AFileDestinationGetsTheBytesOrStatusThree) {
    // The body holds a zero byte and a 0xFF byte, which shows that the file gets raw bytes and not
    // a C string.
    THttpTestServer server(R"({"/bytes": {"body": "one\u0000two\u00ffthree"},
                               "/404": {"status": 404, "body": "not found page"}})");
    ASSERT_GT(server.Port(), 0);
    qztest::TempDir dir;
    // A regular file where the last request needs a directory, so that its destination cannot be
    // opened.
    dir.WriteFile("plain", "a regular file");
    // Names starting with "user:" are looked up under this directory, which is how the test finds
    // the files again.
    TFile::mUserDir = dir.Path().c_str();

    TSimpleHttp http;
    http.Init(server.Url("/bytes").c_str(), false, "user:reply.dat");
    http.DoRequest(1);
    EXPECT_EQ(Await(http), TSimpleHttp::kFinished);
    EXPECT_EQ(http.GetContents(), nullptr);  // the reply is in the file, not in memory
    // The length is given because the literal contains a zero: 3 + 1 + 3 + 1 + 5 = 13 bytes.
    // Without it the string would end after "one".
    EXPECT_EQ(dir.ReadFile("reply.dat"), std::string("one\0two\xFFthree", 13));

    // A failed reply keeps what arrived, and says 2.
    http.Init(server.Url("/404").c_str(), false, "user:error.dat");
    testing::internal::CaptureStderr();
    http.DoRequest(1);
    EXPECT_EQ(Await(http), TSimpleHttp::kFailed);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(dir.ReadFile("error.dat"), "not found page");

    http.Init(server.Url("/bytes").c_str(), false, "user:plain/reply.dat");
    testing::internal::CaptureStderr();
    http.DoRequest(1);
    // kFileError is a status of its own, so a destination that cannot be written is told apart
    // from a failed transfer.
    EXPECT_EQ(Await(http), TSimpleHttp::kFileError);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("cannot be opened"), std::string::npos) << log;
    EXPECT_EQ(http.GetContents(), nullptr);
    // Nothing was asked of the server for it.
    EXPECT_EQ(server.RequestCount(), 2);

    // Both are static and outlive this test, so they are reset before another one in the same
    // process reads them.
    TFile::mUserDir = "";
    TFile::mResourceMap.clear();
}

}  // namespace
