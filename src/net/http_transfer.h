// THttpData: one started request of TSimpleHttp. Its owner lets go of it with LetGo and never
// touches it again: it runs to its end in the transport and frees itself then. Built on the
// transport's back-end (src/net/curl/).
#pragma once

#include <cstdint>

class TFile;

struct THttpData {
    struct TLimits {
        long connectTimeoutMs;
        long totalTimeoutMs;
        char const* caFile;  // null or "": the system's trust store
    };

    // Copies the texts; the transfer starts at once (or fails at once, with its status set).
    THttpData(char const* url, char const* file, char const* args, bool post, TLimits const& limits);

    // Marks the transfer abandoned and forgets it: one advance, and it frees itself when it
    // has ended (at once when it has already).
    void LetGo();
    // One advance of every live transfer, without waiting.
    static void AdvanceAll();
    // Transfers not yet freed.
    static int LiveCount();

    // Appends a block to the memory buffer, keeping it terminated.
    void WriteToBuffer(char const* data, unsigned long length);

    char* mUrl;
    char* mFile;
    char* mArgs;
    void* mEasy;     // the transport's handle while the transfer is in it
    void* mHeaders;  // the transport's header list
    char* mError;    // the transport's error text
    char const* mRefusal;  // why the reply was refused while it arrived, or null
    TFile* mOut;     // the destination file, or null for memory
    uint32_t mReceived;
    uint32_t mCapacity;
    uint8_t* mBuffer;
    bool mAbandoned;
    bool mPost;
    int32_t mStatus;

private:
    ~THttpData();
    void Start(TLimits const& limits);
    void Finish(int result);
    void Release();
    friend struct THttpSession;
};
