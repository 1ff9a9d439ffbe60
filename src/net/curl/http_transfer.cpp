// THttpData on libcurl's multi interface. One multi handle serves the process; it advances
// only when the main thread polls (AdvanceAll), so no thread of ours ever runs a transfer.
#include "net/http_transfer.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "base/debug.h"
#include "files/file.h"
#include "net/simple_http.h"

// The multi handle and every transfer not yet freed. At the process's end the transfers still
// running are dropped without waiting for them.
struct THttpSession {
    // Null until the first successful Get.
    CURLM* mMulti = nullptr;
    // A finished transfer stays here until its owner lets it go.
    std::set<THttpData*> mTransfers;

    ~THttpSession();
    static THttpSession* Get();
    void Forget(THttpData* transfer) { mTransfers.erase(transfer); }
};

namespace {

THttpSession gSession;
// Set once the session is gone: a transfer let go later only frees itself.
bool gSessionGone = false;

char const kUserAgent[] = "qzlib/Mac";

// Null becomes an empty text, so later code can dereference and measure the copies unchecked. The
// memory comes from strdup and is released with free.
char* Copy(char const* text) { return strdup(text ? text : ""); }

// Only http and https, in a form the transport can parse; nothing of the address is written.
bool AddressIsUsable(std::string const& address) {
    CURLU* url = curl_url();
    if (!url) {
        WriteDbg("http: no memory to check the address");
        return false;
    }
    bool usable = false;
    // With no flags, libcurl guesses no scheme, so an address without one is refused here.
    CURLUcode rc = curl_url_set(url, CURLUPART_URL, address.c_str(), 0);
    if (rc != CURLUE_OK) {
        WriteDbg("http: the address is refused: %s", curl_url_strerror(rc));
    } else {
        char* scheme = nullptr;
        if (curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme &&
            (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0)) {
            usable = true;
        } else {
            WriteDbg("http: the address is refused: its scheme is not http or https");
        }
        curl_free(scheme);
    }
    curl_url_cleanup(url);
    return usable;
}

// libcurl's write callback. Returning anything but the offered length makes libcurl end the
// transfer with a write error; mRefusal keeps the real reason for Finish.
size_t OnData(char* data, size_t size, size_t count, void* user) {
    THttpData* transfer = static_cast<THttpData*>(user);
    size_t length = size * count;
    // Counts the bytes that really arrive, whatever length the server declared. A reply of exactly
    // kMaxReply bytes passes; the block that would go past it is dropped whole.
    if (transfer->mReceived + length > TSimpleHttp::kMaxReply) {
        transfer->mRefusal = "the reply is larger than the limit";
        return 0;
    }
    if (transfer->mOut) {
        if (qz_write(transfer->mOut, data, length) != length) {
            transfer->mRefusal = "the destination file could not be written";
            return 0;
        }
    } else {
        transfer->WriteToBuffer(data, length);
    }
    // Moved only after the write, because WriteToBuffer uses mReceived as its offset.
    transfer->mReceived += static_cast<uint32_t>(length);
    return length;
}

}  // namespace

// The easy handles must leave the multi handle before it is cleaned up, so each transfer is
// released first. gSessionGone is set last because Release still needs the multi handle. Abandoned
// transfers have no holder and are deleted here; the others stay with their owners, whose later
// LetGo just deletes them.
THttpSession::~THttpSession() {
    std::set<THttpData*> left;
    left.swap(mTransfers);
    for (THttpData* transfer : left) {
        transfer->Release();
        if (transfer->mAbandoned) {
            delete transfer;
        }
    }
    if (mMulti) {
        curl_multi_cleanup(mMulti);
        curl_global_cleanup();
        mMulti = nullptr;
    }
    gSessionGone = true;
}

// Starts the transport on first use. A failed start leaves mMulti null, so the next call tries
// again; after the session's end the answer is null.
THttpSession* THttpSession::Get() {
    if (gSessionGone) {
        return nullptr;
    }
    if (!gSession.mMulti) {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            WriteDbg("http: the transport could not start");
            return nullptr;
        }
        gSession.mMulti = curl_multi_init();
        if (!gSession.mMulti) {
            curl_global_cleanup();
            WriteDbg("http: the transport could not start");
            return nullptr;
        }
    }
    return &gSession;
}

THttpData::THttpData(char const* url, char const* file, char const* args, bool post,
                     TLimits const& limits)
    : mUrl(Copy(url)),
      mFile(Copy(file)),
      mArgs(Copy(args)),
      mEasy(nullptr),
      mHeaders(nullptr),
      mError(nullptr),
      mRefusal(nullptr),
      mOut(nullptr),
      mReceived(0),
      mCapacity(0),
      mBuffer(nullptr),
      mAbandoned(false),
      mPost(post),
      mStatus(TSimpleHttp::kRunning) {
    // Registered before Start, so a transfer that fails at once is also counted until it is let
    // go.
    if (THttpSession* session = THttpSession::Get()) {
        session->mTransfers.insert(this);
    }
    Start(limits);
}

// Does not leave the session's set: LetGo and AdvanceAll call Forget first, and the session's
// destructor has emptied the set. Release comes first because the easy handle points into mArgs
// and mError.
THttpData::~THttpData() {
    Release();
    delete[] mBuffer;
    std::free(mUrl);
    std::free(mFile);
    std::free(mArgs);
    delete[] mError;
}

void THttpData::Start(TLimits const& limits) {
    THttpSession* session = THttpSession::Get();
    std::string address = mUrl;
    // For a GET the arguments are appended unchanged, so they bring their own separator: an
    // address ending in "/get" with "?x=1" ends in "/get?x=1".
    if (!mPost) {
        address += mArgs;
    }
    if (!session || !AddressIsUsable(address)) {
        mStatus = TSimpleHttp::kFailed;
        return;
    }
    if (*mFile) {
        mOut = qz_open(mFile, kFileWrite);
        if (!mOut) {
            WriteDbg("http: the destination file %s cannot be opened", mFile);
            mStatus = TSimpleHttp::kFileError;
            return;
        }
    } else {
        // Starts as an empty terminated text, so a reply without a body still reads as one.
        mBuffer = new uint8_t[1];
        mBuffer[0] = 0;
        mCapacity = 1;
    }

    CURL* easy = curl_easy_init();
    if (!easy) {
        WriteDbg("http: the request could not be made");
        mStatus = TSimpleHttp::kFailed;
        return;
    }
    mError = new char[CURL_ERROR_SIZE];
    mError[0] = 0;
    // A header name with no value removes that header; libcurl could otherwise announce a larger
    // POST body and wait for the server's go-ahead.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    mHeaders = headers;
    // The first option that fails ends the chain and the request is not made. Redirects are not
    // followed, so a 3xx answer reaches Finish as it is. libcurl copies the address, but keeps
    // bare pointers to the header list, mError and this object, which must therefore outlive the
    // easy handle.
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, address.c_str()) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_HTTP09_ALLOWED, 0L) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs) ==
                  CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                               static_cast<curl_off_t>(TSimpleHttp::kMaxReply)) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnData) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_WRITEDATA, this) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_PRIVATE, this) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, mError) == CURLE_OK &&
              curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              // A resolver thread still running at the process's end is not waited for.
              curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK;
    if (ok && limits.caFile && *limits.caFile) {
        ok = curl_easy_setopt(easy, CURLOPT_CAINFO, limits.caFile) == CURLE_OK;
    }
    // libcurl does not copy the POST body either; mArgs has to stay unchanged until the easy
    // handle is cleaned up.
    if (ok && mPost) {
        // The body is the argument text, its length without the terminator.
        ok = curl_easy_setopt(easy, CURLOPT_POST, 1L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                              static_cast<curl_off_t>(std::strlen(mArgs))) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_POSTFIELDS, mArgs) == CURLE_OK;
    } else if (ok) {
        ok = curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    }
    // A null header list would pass as a valid option value, so it is tested separately. mEasy is
    // not set yet, so the easy handle is cleaned up here, and Release then frees the headers and
    // closes the file.
    if (!ok || !headers || curl_multi_add_handle(session->mMulti, easy) != CURLM_OK) {
        WriteDbg("http: the request could not be made");
        curl_easy_cleanup(easy);
        mStatus = TSimpleHttp::kFailed;
        Release();
        return;
    }
    // From here a set mEasy means the handle is in the multi handle and running, which Release and
    // LetGo rely on.
    mEasy = easy;
}

void THttpData::Finish(int code) {
    CURLcode result = static_cast<CURLcode>(code);
    CURL* easy = static_cast<CURL*>(mEasy);
    if (result == CURLE_OK) {
        long answer = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer);
        // Without redirects a 301 counts as failed, while a 204 finishes. The body of a refused
        // answer has already gone to the buffer or file.
        if (answer >= 200 && answer <= 299) {
            mStatus = TSimpleHttp::kFinished;
        } else {
            WriteDbg("http: the server answered with HTTP status %ld", answer);
            mStatus = TSimpleHttp::kFailed;
        }
    } else {
        // The most specific reason wins: our own refusal, which libcurl knows only as a write
        // error, then its detailed text, then the general text for the code.
        char const* why = mRefusal ? mRefusal
                          : (mError && *mError) ? mError
                                                : curl_easy_strerror(result);
        WriteDbg("http: the request failed: %s", why);
        mStatus = TSimpleHttp::kFailed;
    }
    Release();
}

// Each member is cleared once freed, so repeated calls do no harm. The easy handle goes before the
// header list it uses. The reply buffer, mReceived and mStatus are kept for the owner to read.
void THttpData::Release() {
    if (mEasy) {
        CURL* easy = static_cast<CURL*>(mEasy);
        if (!gSessionGone && gSession.mMulti) {
            curl_multi_remove_handle(gSession.mMulti, easy);
        }
        curl_easy_cleanup(easy);
        mEasy = nullptr;
    }
    if (mHeaders) {
        curl_slist_free_all(static_cast<curl_slist*>(mHeaders));
        mHeaders = nullptr;
    }
    if (mOut) {
        qz_close(mOut);
        mOut = nullptr;
    }
}

// The caller must not touch the transfer afterwards: it may be deleted before this returns.
// mAbandoned is set first, so that a transfer ending in this very poll is freed by it.
void THttpData::LetGo() {
    mAbandoned = true;
    if (mEasy) {
        // It runs on to its end and is freed by the advance that sees it end.
        AdvanceAll();
        return;
    }
    if (!gSessionGone) {
        gSession.Forget(this);
    }
    delete this;
}

void THttpData::AdvanceAll() {
    THttpSession* session = THttpSession::Get();
    if (!session || session->mTransfers.empty()) {
        return;
    }
    int running = 0;
    // Does the work that is ready and returns without waiting for the network.
    curl_multi_perform(session->mMulti, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(session->mMulti, &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        // The message is gone once its handle leaves the multi handle.
        CURL* easy = message->easy_handle;
        CURLcode result = message->data.result;
        char* owner = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
        THttpData* transfer = reinterpret_cast<THttpData*>(owner);
        if (!transfer) {
            continue;
        }
        transfer->Finish(result);
        // A transfer that still has an owner stays in the set with its result until LetGo.
        if (transfer->mAbandoned) {
            session->Forget(transfer);
            delete transfer;
        }
    }
}

// Includes finished and failed transfers not yet let go.
int THttpData::LiveCount() { return gSessionGone ? 0 : int(gSession.mTransfers.size()); }

// Appends at mReceived, keeping one byte for a terminator. Capacity doubles until the data fits:
// from 1, a block of 10 bytes needs 11 and gets 16; 10 more need 21 and get 32.
void THttpData::WriteToBuffer(char const* data, unsigned long length) {
    uint64_t needed = uint64_t(mReceived) + length + 1;
    if (needed > mCapacity) {
        uint64_t capacity = mCapacity ? mCapacity : 1;
        while (capacity < needed) {
            capacity *= 2;
        }
        uint8_t* grown = new uint8_t[capacity];
        if (mBuffer) {
            std::memcpy(grown, mBuffer, mCapacity);
        }
        delete[] mBuffer;
        mBuffer = grown;
        mCapacity = static_cast<uint32_t>(capacity);
    }
    std::memcpy(mBuffer + mReceived, data, length);
    // The next block overwrites this terminator, since mReceived does not count it.
    mBuffer[mReceived + length] = 0;
}
