// TProcessQueue: token messages for a hosting program, appended to a message block the host
// shares with the game. Without a host there is no block and every post is dropped.
#pragma once

#include <cstdint>

#include "base/str.h"

// Nothing is locked on this platform: the block's consistency rests on the host.
class TMutex {
public:
    // Always false: nothing was locked.
    bool Lock(int) { return false; }
    void Unlock() {}
};

class TProcessQueue {
public:
    // The block begins with a signed 32-bit capacity (its whole size in bytes) and an
    // unsigned 32-bit fill offset from its start; NUL-terminated messages follow.
    static constexpr unsigned kHeaderSize = 8;

    // block: the host's message block, or null when there is none.
    explicit TProcessQueue(void* block = nullptr) : mBlock(static_cast<uint8_t*>(block)) {}

    // Appends the message and its NUL at the fill offset. False when there is no block or
    // the message does not fit, which drops it.
    bool Post(str const& message);

private:
    // How long a post waits for the host's lock.
    static constexpr int kLockTimeout = 1000;

    TMutex mMutex;
    uint8_t* mBlock;
};
