/*
 * Appends a message to the shared block: reads the header, checks the room, copies the text and
 * only then stores the advanced fill offset.
 */
#include "platform/process_queue.h"

#include <cstring>

#include "base/debug.h"

bool TProcessQueue::Post(str const& message) {
    if (!mBlock) {
        return false;
    }
    bool locked = mMutex.Lock(kLockTimeout);
    int32_t capacity;
    uint32_t fill;
    memcpy(&capacity, mBlock, sizeof capacity);
    memcpy(&fill, mBlock + sizeof capacity, sizeof fill);
    // Held in 64 bits so that the sum with the fill offset below cannot wrap.
    uint64_t length = message.length();
    bool posted = false;
    // The host writes the header too: a fill offset inside it would overwrite it.
    if (fill < kHeaderSize || capacity < static_cast<int64_t>(kHeaderSize)) {
        WriteDbg("Message block header is damaged (capacity %d, fill %u): message dropped",
                 capacity, fill);
    } else if (static_cast<uint64_t>(capacity) >= fill + length + 1) {
        // The extra byte is the NUL: with capacity 64 and fill 8, 55 characters just fit.
        memcpy(mBlock + fill, message.c_str(), length + 1);
        fill += static_cast<uint32_t>(length + 1);
        memcpy(mBlock + sizeof capacity, &fill, sizeof fill);
        posted = true;
    }
    if (locked) {
        mMutex.Unlock();
    }
    return posted;
}
