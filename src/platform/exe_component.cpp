/*
 * Connects named components to a host's dispatcher through one global pointer, and packs outgoing
 * calls into length-prefixed tokens for its queue. A component registers only in its constructor,
 * so one built before the dispatcher stays out of the map. Its destructor takes the entry out
 * again.
 */
#include "platform/exe_component.h"

TEXEComponentDispatch* TEXEComponentDispatch::gInstance = nullptr;

void WriteToken(str& out, str const& text) {
    // The fixed-width prefix lets a reader split the message without separators: "quit" becomes
    // "00000004quit", an empty text "00000000".
    out += str::getFormatted("%08x", text.length());
    out += text;
}

TEXEComponentDispatch::TEXEComponentDispatch(void* block) : mQueue(block) { gInstance = this; }

TEXEComponentDispatch::~TEXEComponentDispatch() {
    if (gInstance == this) {
        gInstance = nullptr;
    }
}

void TEXEComponentDispatch::RemoveItem(char const* name, TEXEComponentItem* item) {
    auto it = mItems.find(name ? name : "");
    // When a second component has taken over the name, destroying the first finds the second here
    // and must leave its entry in place.
    if (it != mItems.end() && it->second == item) {
        mItems.erase(it);
    }
}

void TEXEComponentDispatch::PostWithSrc(char const* name, char const* source, char const* a1,
                                        char const* a2, char const* a3, char const* a4) {
    if (!gInstance) {
        return;
    }
    str message;
    WriteToken(message, name ? name : "");
    WriteToken(message, str("exe:") + (source ? source : ""));
    for (char const* argument : {a1, a2, a3, a4}) {
        WriteToken(message, argument ? argument : "");
    }
    gInstance->mQueue.Post(message);
}

void TEXEComponentDispatch::Post(char const* name, char const* a1, char const* a2,
                                 char const* a3, char const* a4) {
    PostWithSrc(name, "", a1, a2, a3, a4);
}

TEXEComponentItem::TEXEComponentItem(char const* name) : mName(name ? name : "") {
    if (TEXEComponentDispatch::gInstance) {
        TEXEComponentDispatch::gInstance->mItems[mName] = this;
    }
}

TEXEComponentItem::~TEXEComponentItem() {
    if (TEXEComponentDispatch::gInstance) {
        TEXEComponentDispatch::gInstance->RemoveItem(mName.c_str(), this);
    }
}
