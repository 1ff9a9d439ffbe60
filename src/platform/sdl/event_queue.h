// Translated events waiting for delivery, and the close request the pump answers before them.
// Provides: TEventQueue, a stack (newest first) and the collapsing close-request flag.
// Leaves out: locking; everything runs on the main thread.
#pragma once

#include <cstddef>
#include <vector>

#include "base/event.h"

class TEventQueue {
public:
    void Push(TEvent const& event) { mEvents.push_back(event); }

    // The newest event; false when the queue is empty.
    bool PopNewest(TEvent* event) {
        if (mEvents.empty()) {
            return false;
        }
        *event = mEvents.back();
        mEvents.pop_back();
        return true;
    }

    bool IsEmpty() const { return mEvents.empty(); }
    std::size_t Size() const { return mEvents.size(); }

    // Set by the window's close box and by a quit request of the session; any number of
    // requests before the next delivery make one kCloseRequest.
    void RequestClose() { mCloseRequested = true; }
    bool IsCloseRequested() const { return mCloseRequested; }
    bool TakeCloseRequest() {
        bool pending = mCloseRequested;
        mCloseRequested = false;
        return pending;
    }

private:
    std::vector<TEvent> mEvents;
    bool mCloseRequested = false;
};
