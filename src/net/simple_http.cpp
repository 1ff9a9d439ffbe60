/*
 * Gathers an address and an encoded argument string, then hands both to a transfer that runs on
 * its own. Callers go through Init, AddArg for each argument and DoRequest, then poll GetStatus
 * until it leaves kRunning and read GetContents. mTransfer is the single link to the running
 * transfer; it is dropped through LetGo and not deleted here, because a transfer frees itself.
 */
#include "net/simple_http.h"

#include <cstring>
#include <string>

#include "net/http_transfer.h"

namespace {

bool IsEncoded(unsigned char byte) {
    static char const kEncoded[] = " \"#$%&+,/:;<=>?@[\\]^`{|}";
    // Byte 0 needs its own test: strchr also finds the terminator of the set and would report it
    // as a match.
    return byte != 0 && std::strchr(kEncoded, byte) != nullptr;
}

}  // namespace

void AppendHttpArgValue(str& out, char const* value) {
    if (!value) {
        return;
    }
    static char const kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (char const* p = value; *p; ++p) {
        unsigned char byte = static_cast<unsigned char>(*p);
        if (IsEncoded(byte)) {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 15];
        } else {
            encoded += *p;
        }
    }
    out += str(encoded.c_str());
}

TSimpleHttp::TSimpleHttp() : mFirstArg(true), mPost(false), mTransfer(nullptr) {}

TSimpleHttp::~TSimpleHttp() { LetGo(); }

void TSimpleHttp::LetGo() {
    if (mTransfer) {
        // The member is cleared first because the transfer may free itself inside its LetGo.
        THttpData* transfer = mTransfer;
        mTransfer = nullptr;
        transfer->LetGo();
    }
}

void TSimpleHttp::Init(char const* url, bool post, char const* file) {
    LetGo();
    mUrl = url ? url : "";
    mFile = file ? file : "";
    mPost = post;
    mArgs = "";
    mFirstArg = true;
}

void TSimpleHttp::AddArg(char const* name, char const* value) {
    str arg;
    // A GET string becomes "?a=1&b=2" and a POST body "a=1&b=2". Names are added as they are; only
    // values get encoded.
    if (mFirstArg) {
        arg = mPost ? "" : "?";
    } else {
        arg = "&";
    }
    arg += str(name ? name : "");
    arg += '=';
    AppendHttpArgValue(arg, value);
    mArgs += arg;
    mFirstArg = false;
}

void TSimpleHttp::AddArg(char const* name, int value) {
    AddArg(name, str::getFormatted("%d", value).c_str());
}

void TSimpleHttp::DoRequest(int) {
    LetGo();
    THttpData::TLimits limits{mConnectTimeoutMs, mTotalTimeoutMs, mCaFile.c_str()};
    mTransfer = new THttpData(mUrl.c_str(), mFile.c_str(), mArgs.c_str(), mPost, limits);
}

int TSimpleHttp::GetStatus() {
    if (!mTransfer) {
        return kFailed;
    }
    THttpData::AdvanceAll();
    return mTransfer->mStatus;
}

char* TSimpleHttp::GetContents() {
    if (!mTransfer || mTransfer->mStatus != kFinished) {
        return nullptr;
    }
    return reinterpret_cast<char*>(mTransfer->mBuffer);
}

unsigned long TSimpleHttp::_received() const { return mTransfer ? mTransfer->mReceived : 0; }

unsigned long TSimpleHttp::_capacity() const { return mTransfer ? mTransfer->mCapacity : 0; }

int TSimpleHttp::_liveTransfers() { return THttpData::LiveCount(); }
