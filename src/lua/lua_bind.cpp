/*
 * Lets Lua closures outlive the native objects they are bound to. An object and its member records
 * share one counted TLuaLife: the object's destructor marks it dead, CheckAlive reads that mark
 * before a call, and the last holder frees it. Records give up their reference when Lua collects
 * them.
 */
#include "lua/lua_bind.h"

#include "base/debug.h"
#include "lua/lua_block_pool.h"

namespace {

// Registry name of the metatable that lets a member record release its liveness reference.
char const kRecordMetatable[] = "qz.binding";

void ReleaseLife(TLuaLife* life) {
    if (life && --life->refs == 0) {
        delete life;
    }
}

int CollectRecord(lua_State* L) {
    auto* head = static_cast<qzlua::TBindingHead*>(lua_touserdata(L, 1));
    if (head) {
        if (head->life) {
            if (TLuaBlockPool* pool = TLuaBlockPool::Of(L)) {
                // Must come before the release, which may free the life.
                pool->NoteRecord(head->life, -1);
            }
        }
        ReleaseLife(head->life);
        head->life = nullptr;
    }
    return 0;
}

}  // namespace

TLuaLife* TLuaBoundObject::GetLuaLife() {
    if (!mLuaLife) {
        // The first reference is the object's own.
        mLuaLife = new TLuaLife{1, true};
    }
    return mLuaLife;
}

TLuaBoundObject::~TLuaBoundObject() {
    if (mLuaLife) {
        // Marked before the release, because records may still hold the life.
        mLuaLife->alive = false;
        ReleaseLife(mLuaLife);
    }
}

namespace qzlua {

void ReleaseRecordLife(TLuaLife* life) { ReleaseLife(life); }

void* NewMemberRecord(lua_State* L, std::size_t size, TLuaLife* life) {
    lua_checkstack(L, 4);
    auto* head = static_cast<TBindingHead*>(lua_newuserdata(L, size));
    head->life = life;
    head->reported = false;
    ++life->refs;
    // A pooled state may be dropped without lua_close: its pool releases what is left.
    if (TLuaBlockPool* pool = TLuaBlockPool::Of(L)) {
        pool->NoteRecord(life, 1);
    }
    // True only the first time in a state, so the collector is installed once; the table is pushed
    // either way.
    if (luaL_newmetatable(L, kRecordMetatable)) {
        lua_pushliteral(L, "__gc");
        lua_pushcfunction(L, CollectRecord);
        lua_rawset(L, -3);
    }
    lua_setmetatable(L, -2);
    return head;
}

bool CheckAlive(TBindingHead* head) {
    if (head->life && head->life->alive) {
        return true;
    }
    if (!head->reported) {
        head->reported = true;
        WriteDbg("Lua called a function bound to an object that no longer exists");
    }
    return false;
}

void ReportException() {
    WriteDbg("A native function called from Lua failed with an exception");
}

void PushClosure(lua_State* L, lua_CFunction dispatcher, int nupvalues) {
    // Moves the top value below the others, making it upvalue 1: a, b, record becomes record, a,
    // b.
    if (nupvalues > 0) {
        lua_insert(L, -(nupvalues + 1));
    }
    lua_pushcclosure(L, dispatcher, nupvalues + 1);
}

}  // namespace qzlua
