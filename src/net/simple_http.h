// TSimpleHttp: one HTTP request at a time for the hiscore service. GET or POST to a base
// address with named arguments, the reply kept in memory as a terminated text or written to a
// file through the file layer, and a status the caller polls once a frame.
//
// It starts no thread and never blocks: a transfer advances only inside GetStatus (and when
// it is let go), a little at a time; name resolution runs in the transport's own resolver
// thread. A transfer gives up after its time-outs, on a reply past kMaxReply, on any HTTP
// status outside 200 to 299 (redirects are not followed), on a scheme other than http or
// https, and on an https certificate that fails verification.
// It leaves out anything the hiscore service does not ask for: headers of its own beyond the
// user agent, cookies, authentication, progress reports.
#pragma once

#include "base/str.h"

struct THttpData;

class TSimpleHttp {
public:
    // Transfer states that GetStatus reports.
    enum {
        kRunning = 0,
        kFinished = 1,
        kFailed = 2,
        kFileError = 3,
    };

    // A reply longer than this fails, announced or not (a 500-row score table is under 200 KB).
    static constexpr unsigned long kMaxReply = 8ul << 20;

    TSimpleHttp();
    virtual ~TSimpleHttp();
    TSimpleHttp(TSimpleHttp const&) = delete;
    TSimpleHttp& operator=(TSimpleHttp const&) = delete;

    // Lets go of the current transfer; a null file keeps the reply in memory.
    void Init(char const* url, bool post, char const* file);
    void AddArg(char const* name, char const* value);
    void AddArg(char const* name, int value);
    // Lets go of the current transfer and starts a new one. The integer is not read.
    void DoRequest(int);
    // kFailed without a transfer; otherwise advances every transfer once, without waiting,
    // and answers the current one's state.
    int GetStatus();
    // The reply while the status is kFinished, else null. Valid until the next Init,
    // DoRequest or the destruction.
    char* GetContents();

    // Limits and trust store of the transfers started from now on.
    long mConnectTimeoutMs = 10000;
    long mTotalTimeoutMs = 30000;
    // A CA file to check https servers against instead of the system's store; empty: the system's.
    str mCaFile;

    // Inspection of the current transfer's memory buffer, for tests and diagnostics.
    unsigned long _received() const;
    unsigned long _capacity() const;
    // Transfers of the process not yet freed, the ones let go included.
    static int _liveTransfers();

private:
    void LetGo();

    str mUrl;
    str mArgs;
    str mFile;
    bool mFirstArg;
    bool mPost;
    THttpData* mTransfer;
};

// Appends value to out with the argument encoding: the 24 characters space " # $ % & + , / :
// ; < = > ? @ [ \ ] ^ ` { | } become "%" and two upper-case hexadecimal digits, every other
// byte stays as it is. A null value appends nothing.
void AppendHttpArgValue(str& out, char const* value);
