// A real HTTP server on 127.0.0.1 for the HTTP client's tests: tests/support/http_test_server.py
// on Python's http.server, started as a child process and killed by its process id when the
// object goes. It answers by a plan (see the script) and records every request it sees.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace qztest {

// A server program started as a child process that binds 127.0.0.1 and prints its port on its
// first line; killed by its process id when the object goes.
class TServerProcess {
public:
    TServerProcess() = default;
    ~TServerProcess();
    TServerProcess(TServerProcess const&) = delete;
    TServerProcess& operator=(TServerProcess const&) = delete;

    // Starts the program (args[0] is its path) with its standard error going to errPath; the
    // port it printed, or 0 (with a test failure) when it printed none.
    int Start(std::vector<std::string> args, std::string const& errPath);
    int Port() const { return mPort; }

private:
    pid_t mPid = -1;
    int mPort = 0;
};

class THttpTestServer {
public:
    struct TRequest {
        std::string line;     // the raw request line
        std::string headers;  // "Name: value\r\n" per header, as received
        std::string body;
    };

    // plan: the JSON text of the plan. With a certificate and key it speaks https.
    explicit THttpTestServer(std::string const& plan, std::string const& cert = "",
                             std::string const& key = "");
    ~THttpTestServer();
    THttpTestServer(THttpTestServer const&) = delete;
    THttpTestServer& operator=(THttpTestServer const&) = delete;

    // 0 when the server did not start (the reason is in the test's failure).
    int Port() const { return mPort; }
    // "http://127.0.0.1:PORT" + path (https with a certificate).
    std::string Url(std::string const& path) const;
    // Request n (from 1), waiting up to the deadline for it; false when it never came.
    bool WaitForRequest(int n, TRequest* out, double seconds = 5) const;
    // How many requests have been recorded so far.
    int RequestCount() const;

private:
    TempDir mDir;
    TServerProcess mProcess;
    int mPort = 0;
    bool mTls = false;
};

}  // namespace qztest
