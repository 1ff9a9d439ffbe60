// The channel to a hosting program: the host calls named components of the game
// (TEXEComponentItem) and the game posts token messages back (TEXEComponentDispatch). Only a
// host creates the dispatcher; without one, components register nowhere and posts are
// dropped.
#pragma once

#include <map>

#include "base/str.h"
#include "platform/process_queue.h"

class TEXEComponentItem;

// Appends the text's length in bytes as eight lower-case hexadecimal digits, then the text.
void WriteToken(str& out, str const& text);

class TEXEComponentDispatch {
public:
    // The dispatcher of the running host; null when there is none, as in this program.
    static TEXEComponentDispatch* gInstance;

    // For a host: becomes gInstance until destroyed. block is the shared message block.
    explicit TEXEComponentDispatch(void* block);
    ~TEXEComponentDispatch();
    TEXEComponentDispatch(TEXEComponentDispatch const&) = delete;
    TEXEComponentDispatch& operator=(TEXEComponentDispatch const&) = delete;

    // Erases the entry for name only while it maps to item.
    void RemoveItem(char const* name, TEXEComponentItem* item);

    // Post a six-token message through gInstance: name, "exe:" and the source, four
    // arguments (null ones as empty tokens). Nothing happens without a dispatcher.
    static void PostWithSrc(char const* name, char const* source, char const* a1,
                            char const* a2, char const* a3, char const* a4);
    static void Post(char const* name, char const* a1, char const* a2, char const* a3,
                     char const* a4);

    TProcessQueue mQueue;
    // One component per name; a later registration replaces an earlier one.
    std::map<str, TEXEComponentItem*> mItems;
};

class TEXEComponentItem {
public:
    // Registers under the name while a dispatcher exists.
    explicit TEXEComponentItem(char const* name);
    virtual ~TEXEComponentItem();
    TEXEComponentItem(TEXEComponentItem const&) = delete;
    TEXEComponentItem& operator=(TEXEComponentItem const&) = delete;

    // The host's request: a command and up to four texts.
    virtual void Call(char const* command, char const* a1, char const* a2, char const* a3,
                      char const* a4) = 0;
    virtual void Idle() {}

protected:
    str mName;
};
