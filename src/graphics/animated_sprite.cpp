/*
 * Gives each sprite a Lua state whose coroutine picks the frame to show of a texture it may share
 * with other sprites. NewScript builds the root state with its library, bound globals and the
 * animation's text; Play starts a function on a new thread of it, and WaitLuaNextFrame sets the
 * next delay and yields to the task list. Since the texture holds one current frame for all its
 * users, a sprite sets its own before drawing, measuring or hit testing. Replaced threads and
 * roots pass through a held slot and are then discarded, a thread before its root, because the
 * code asking for the change may be running in them.
 */
#include "graphics/animated_sprite.h"

#include "base/debug.h"
#include "base/random.h"
#include "embedded/graphics/ganimationscript.lua.h"
#include "graphics/animated_texture.h"
#include "lua/script.h"
#include "platform/platform.h"

namespace {

// Where `require` looks after a sprite's state is built: the usual places, then the folder of
// the sprite's animation.
char const kLuaPathHead[] = "?;?.lua;scripts/?;scripts/?.lua;";

// Lua code may still be running in a state that is being let go: a held script or thread is
// deleted, and a sprite that removed itself from its parent is released, by a task of the
// platform list once no bound call is in progress. Tasks run in the order they came, so a
// thread still goes before its root script.
class TScriptReaper : public TTask {
public:
    explicit TScriptReaper(TScript* script) : mScript(script) {}
    ~TScriptReaper() override { delete mScript; }
    // True keeps the task for a later pass. Once it returns false the task is finished, and its
    // destructor deletes the script.
    bool DoTask() override { return qzLuaNativeDepth() > 0; }

private:
    TScript* mScript;
};

// Does no work of its own: it keeps the sprite alive by sharing it, and lets go when the task is
// destroyed.
class TReleaseTask : public TTask {
public:
    explicit TReleaseTask(boost::shared_ptr<TSprite> sprite) : mSprite(sprite) {}
    bool DoTask() override { return qzLuaNativeDepth() > 0; }

private:
    boost::shared_ptr<TSprite> mSprite;
};

// Without a platform nothing runs later: the script goes at once.
void Discard(TScript* script) {
    if (!script) {
        return;
    }
    if (TPlatform* platform = TPlatform::GetInstance()) {
        platform->AdoptTask(new TScriptReaper(script));
    } else {
        delete script;
    }
}

// lua_tostring gives null for values that are neither strings nor numbers, such as an error object
// that is a table; the type name then keeps the %s in the log lines valid.
char const* TextOf(lua_State* L, int index) {
    char const* text = lua_tostring(L, index);
    return text ? text : lua_typename(L, lua_type(L, index));
}

// Sets the global name, raw, to the value on top of the stack, which is popped.
void SetGlobal(lua_State* L, char const* name) {
    lua_pushstring(L, name);
    // Moves the name below the value, the order lua_rawset expects; it then pops both. Being raw,
    // the store bypasses any __newindex on the globals.
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

template <class T, class M>
void BindMember(lua_State* L, char const* name, T* object, M member) {
    lua_checkstack(L, 3);
    lua_pushdirectclosure(L, object, member);
    SetGlobal(L, name);
}

// The root state takes the thread's global table as its own (setfenv(0, t) on the root).
void AdoptGlobals(lua_State* thread, lua_State* root) {
    // Moves the thread's _G across to the root, so globals stored in that table stay reachable for
    // later threads. Both states must belong to the same Lua universe, as lua_xmove requires.
    lua_checkstack(thread, 2);
    lua_checkstack(root, 2);
    lua_pushliteral(thread, "_G");
    lua_rawget(thread, LUA_GLOBALSINDEX);
    lua_xmove(thread, root, 1);
    // A script may have assigned something else to _G; the root then keeps the table it has.
    if (!lua_istable(root, -1)) {
        lua_pop(root, 1);
        return;
    }
    lua_pushthread(root);
    // lua_setfenv wants the table on top and the object beneath it. It pops the table, and the
    // last pop removes the thread.
    lua_insert(root, -2);
    lua_setfenv(root, -2);
    lua_pop(root, 1);
}

}  // namespace

// ---- TAnimatedSpriteData ----

TAnimatedSpriteData::TAnimatedSpriteData()
    : mCurrentFrame(0), mClock(nullptr), mRootScript(nullptr), mThread(nullptr),
      mHeldScript(nullptr), mHeldThread(nullptr), mRootAdopted(false), mThreadAdopted(false) {}

str TAnimatedSpriteData::GetScriptString() { return mTexture ? mTexture->GetScript() : str(); }

bool TAnimatedSpriteData::Adopt(TScript* script) {
    TPlatform* platform = TPlatform::GetInstance();
    if (!platform) {
        return false;
    }
    platform->AdoptTask(script);
    return true;
}

bool TAnimatedSpriteData::TakeBack(TScript* script, bool adopted) {
    if (!adopted) {
        return true;
    }
    TPlatform* platform = TPlatform::GetInstance();
    // With the platform gone, an adopted script went with its task list, so the pointer must not
    // be used again.
    return platform && platform->OrphanTask(script);
}

void TAnimatedSpriteData::DeleteHeldThread() {
    TScript* held = mHeldThread;
    // The slot is emptied before the script is discarded, so it never names a script that is being
    // deleted.
    mHeldThread = nullptr;
    Discard(held);
}

void TAnimatedSpriteData::DeleteHeldScript() {
    TScript* held = mHeldScript;
    mHeldScript = nullptr;
    Discard(held);
}

// Overwrites the held slot without looking, so callers run DeleteHeldScript first.
void TAnimatedSpriteData::HoldRootScript() {
    if (mRootScript && TakeBack(mRootScript, mRootAdopted)) {
        mHeldScript = mRootScript;
        mHeldScript->Pause();
    }
    // Forgotten even when it could not be taken back, since it is then no longer the data's to
    // use.
    mRootScript = nullptr;
    mRootAdopted = false;
}

// One step of a two-stage release: if A is running, playing B moves A to the held slot, and
// playing C discards A and holds B. Code inside A can therefore ask for B and still return into a
// live coroutine.
void TAnimatedSpriteData::ResetThread() {
    DeleteHeldThread();
    if (mThread && mRootScript) {
        AdoptGlobals(mThread->GetState(), mRootScript->GetState());
    }
    if (mThread && TakeBack(mThread, mThreadAdopted)) {
        mHeldThread = mThread;
        mHeldThread->Pause();
    }
    mThread = nullptr;
    mThreadAdopted = false;
}

// ---- TAnimatedSprite ----

boost::shared_ptr<TAnimatedSprite> TAnimatedSprite::Create(int layer) {
    return boost::shared_ptr<TAnimatedSprite>(new TAnimatedSprite(layer));
}

int TAnimatedSprite::ClassId() {
    static int const sId = qzNewClassId();
    return sId;
}

TAnimatedSprite::TAnimatedSprite(int layer) : TSprite(layer), mData(new TAnimatedSpriteData) {}

TAnimatedSprite::~TAnimatedSprite() {
    // Threads before the state they run on: the held thread, the current one, then the roots.
    mData->ResetThread();
    mData->DeleteHeldScript();
    mData->HoldRootScript();
    // The first round merely moved the current thread and root into the held slots. This second
    // one empties them, again thread first.
    mData->ResetThread();
    mData->DeleteHeldScript();
    delete mData;
}

void TAnimatedSprite::ApplyFrame() {
    if (mData->mTexture) {
        mData->mTexture->SetCurrentFrame(mData->mCurrentFrame);
    }
}

void TAnimatedSprite::Draw(TDrawSpec const& parent, int depth) {
    if (!IsVisible()) {
        return;
    }
    TDrawSpec spec = mDrawSpec.GetRelative(parent);
    TChildList const& children = GetChildren();
    TChildList::const_iterator it = children.begin();
    if (depth != 0) {
        // Relies on the children being sorted by layer: this loop stops at the first child at
        // layer 0 or above, and the loop after the sprite's own picture goes on from there. Depth
        // 0 draws no children, and -1 counts away from 0, so it reaches the whole subtree.
        for (; it != children.end() && (*it)->GetLayer() < 0; ++it) {
            (*it)->Draw(spec, depth - 1);
        }
    }
    // After the children behind: one of them may show the same animation at another frame.
    ApplyFrame();
    if (GetTexture()) {
        GetTexture()->DrawSprite(spec);
    }
    if (depth != 0) {
        for (; it != children.end(); ++it) {
            (*it)->Draw(spec, depth - 1);
        }
    }
}

TRect TAnimatedSprite::GetRect(TDrawSpec const& parent, int depth) {
    TDrawSpec spec = parent;
    ApplyFrame();
    bool centred = false;
    TAnimatedTexture* texture = mData->mTexture.get();
    // The frame's registration point is lent to the draw spec as its centre while the base class
    // measures, unless the sprite has a centre of its own.
    if (texture && !(mDrawSpec.mFlags & TDrawSpec::kUseCenter)) {
        TPoint registration = texture->GetRegistrationPoint(mData->mCurrentFrame);
        float x = float(registration.x);
        float y = float(registration.y);
        // Mirroring flips the point inside the picture: in a texture 100 wide, x = 30 becomes 70.
        if (mDrawSpec.mFlags & TDrawSpec::kMirrorX) {
            x = float(texture->GetWidth()) - x;
        }
        if (mDrawSpec.mFlags & TDrawSpec::kMirrorY) {
            y = float(texture->GetHeight()) - y;
        }
        mDrawSpec.mCenter = TVec2(x, y);
        mDrawSpec.mFlags |= TDrawSpec::kUseCenter;
        centred = true;
    }
    TRect rect = TSprite::GetRect(spec, depth);
    // Without this the borrowed point would pass for the sprite's own centre, and later frames
    // would be measured around it.
    if (centred) {
        mDrawSpec.mFlags &= ~uint32_t(TDrawSpec::kUseCenter);
    }
    return rect;
}

bool TAnimatedSprite::HitTest(TPoint const& point, TDrawSpec const& parent, int alphaThreshold,
                              int depth) {
    ApplyFrame();
    return TSprite::HitTest(point, parent, alphaThreshold, depth);
}

void TAnimatedSprite::SetTexture(boost::shared_ptr<TTexture> texture) {
    TSprite::SetTexture(texture);
    // The class check is what makes the static cast valid; a null texture takes the other branch.
    if (texture && texture->IsKindOf(TAnimatedTexture::ClassId())) {
        mData->mTexture = boost::static_pointer_cast<TAnimatedTexture>(texture);
    } else {
        mData->mTexture.reset();
    }
}

bool TAnimatedSprite::Init(str animation, str image, str mask) {
    SetTexture(TAnimatedTexture::Get(animation, image, mask));
    return bool(mData->mTexture);
}

int TAnimatedSprite::GetNumFrames() const {
    return mData->mTexture ? mData->mTexture->GetNumFrames() : 1;
}

void TAnimatedSprite::SetCurrentFrame(int frame) {
    if (frame < -1) {
        return;
    }
    mData->mCurrentFrame = frame;
    // With 8 frames, 7 reaches the texture at once while 8 is just remembered. The value -1 passes
    // this test too.
    if (mData->mTexture && frame < mData->mTexture->GetNumFrames()) {
        mData->mTexture->SetCurrentFrame(frame);
    }
}

void TAnimatedSprite::SetClock(TClock* clock) {
    mData->mClock = clock;
    // A running thread is moved at once. The root keeps its clock, and Play hands the new one to
    // the threads it starts.
    if (mData->mThread) {
        mData->mThread->SetClock(clock);
    }
}

TScript* TAnimatedSprite::GetScript() {
    if (mData->mThread) {
        return mData->mThread;
    }
    if (!mData->mRootScript) {
        NewScript();
    }
    return mData->mRootScript;
}

void TAnimatedSprite::NewScript() {
    TAnimatedSpriteData* data = mData;
    // The order matters: ResetThread still needs the old root to take over the thread's globals,
    // and the held slot must be empty before that root moves in. The old state stays alive there,
    // as this call may come from its own code.
    data->ResetThread();
    data->DeleteHeldScript();
    data->HoldRootScript();

    TScript* root = new TScript(nullptr);
    root->SetClock(data->mClock);
    data->mRootScript = root;
    data->mRootAdopted = TAnimatedSpriteData::Adopt(root);

    lua_State* L = root->GetState();
    lua_checkstack(L, 2);
    // The size leaves out the array's final byte. The chunk is run only if it loaded; a failure in
    // either step leaves one message, which is logged and popped, and the sprite goes on without
    // the library.
    if (TScript::LoadEngineText(L, kEmbedded_ganimationscript,
                                sizeof kEmbedded_ganimationscript - 1, "ganimationscript") != 0 ||
        qzLuaPCall(L, 0, 0, 0) != 0) {
        WriteDbg("TAnimatedSprite: the animation library failed: %s", TextOf(L, -1));
        lua_pop(L, 1);
    }

    // Bound after the library, so these replace globals of the same name, and before the
    // animation's text, which may use them while it loads.
    BindMember(L, "SetCurrentFrame", this, &TAnimatedSprite::SetCurrentFrame);
    BindMember(L, "WaitLuaNextFrame", this, &TAnimatedSprite::WaitLuaNextFrame);
    BindMember(L, "Die", this, &TAnimatedSprite::Die);
    BindMember(L, "Pause", this, &TAnimatedSprite::Pause);
    BindMember(L, "IsPlaying", this, &TAnimatedSprite::IsPlaying);
    BindMember(L, "Load", this, &TAnimatedSprite::Init);
    // Bound to the data object: in Lua, GetScript returns the script's text, not the script object
    // that the C++ method of that name gives.
    BindMember(L, "GetScript", data, &TAnimatedSpriteData::GetScriptString);
    BindMember(L, "SetAlpha", this, &TAnimatedSprite::SetAlpha);
    BindMember(L, "SetLayer", this, &TSprite::SetLayer);
    BindMember(L, "RemoveSprite", this, &TAnimatedSprite::RemoveSprite);
    lua_checkstack(L, 3);
    lua_pushdirectclosure(L, &TAnimatedSprite::Random);
    SetGlobal(L, "Random");

    if (data->mTexture) {
        str folder = data->mTexture->GetPath();
        // The path is shared by all scripts, so it is set just before the text runs. The folder is
        // joined directly to the pattern and needs its trailing separator: "anim/" adds
        // "anim/?;anim/?.lua".
        TScript::mLuaPath = str(kLuaPathHead) + folder + "?;" + folder + "?.lua";
        root->DoCachedText(data->mTexture->GetScriptCode(), data->mTexture->GetScript());
    }
}

void TAnimatedSprite::Play(str function) {
    TAnimatedSpriteData* data = mData;
    // A root already built by GetScript can play without a texture; with neither root nor texture
    // there is nothing to run.
    if (!data->mRootScript) {
        if (!data->mTexture) {
            return;
        }
        NewScript();
    }
    // Before NewThread, so the root has already taken over the previous thread's globals when the
    // new one is made.
    data->ResetThread();
    TScript* thread = data->mRootScript->NewThread();
    if (data->mClock) {
        thread->SetClock(data->mClock);
    }
    // Recorded and adopted before the first resume, because the function may call
    // WaitLuaNextFrame, Play or Die, which work on mThread.
    data->mThread = thread;
    data->mThreadAdopted = TAnimatedSpriteData::Adopt(thread);
    if (function.length() == 0) {
        return;
    }

    // Runs at once up to the first wait, so the first frame shows now.
    lua_State* L = thread->GetState();
    lua_checkstack(L, 2);
    lua_pushstring(L, function.c_str());
    // An unknown name pushes nil; resuming that fails and ends in the log line below.
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (qzLuaResume(L, 0) != 0) {
        WriteDbg("TAnimatedSprite::Play: lua_resume error: %s", TextOf(L, -1));
        lua_pop(L, 1);
    }
}

void TAnimatedSprite::Pause(bool pause, int depth) {
    TScript* thread = mData->mThread;
    if (!thread) {
        return;
    }
    if (mData->mRootScript) {
        if (pause) {
            thread->Pause();
        } else {
            // Continuing is a delay of 1, which leaves the resuming to the task list instead of
            // running Lua inside this call.
            thread->SetDelay(1, true, true, false);
        }
    }
    if (depth != 0) {
        for (boost::shared_ptr<TSprite> const& child : GetChildren()) {
            if (child->IsKindOf(ClassId())) {
                // Each level uses up one of depth: 1 reaches the children, 2 the grandchildren as
                // well.
                static_cast<TAnimatedSprite*>(child.get())->Pause(pause, depth - 1);
            }
        }
    }
}

bool TAnimatedSprite::IsPlaying(int depth) {
    if (mData->mThread && mData->mThread->CoroutineActive()) {
        return true;
    }
    if (depth == 0) {
        return false;
    }
    // The first playing child settles the answer, so the remaining ones are not asked.
    for (boost::shared_ptr<TSprite> const& child : GetChildren()) {
        if (child->IsKindOf(ClassId()) &&
            static_cast<TAnimatedSprite*>(child.get())->IsPlaying(depth - 1)) {
            return true;
        }
    }
    return false;
}

void TAnimatedSprite::Stop() { mData->ResetThread(); }

void TAnimatedSprite::Die() {
    // The same three steps that open NewScript, with no new state built. A coroutine that calls
    // Die on its own sprite lives on in the held slot until the next reset.
    mData->ResetThread();
    mData->DeleteHeldScript();
    mData->HoldRootScript();
}

void TAnimatedSprite::RemoveSprite() {
    TSprite* parent = GetParent();
    if (!parent) {
        return;
    }
    // Taken before the removal: the parent may hold the last reference, and the sprite would then
    // be destroyed inside its own method.
    boost::shared_ptr<TSprite> self = shared_from_this();
    parent->RemoveChild(self);
    // The parent was the last owner, and a bound call (perhaps this sprite's own animation)
    // is running: the sprite must outlive it.
    if (self.use_count() == 1 && qzLuaNativeDepth() > 0) {
        if (TPlatform* platform = TPlatform::GetInstance()) {
            platform->AdoptTask(new TReleaseTask(self));
        }
    }
}

int TAnimatedSprite::WaitLuaNextFrame(lua_State* L) {
    // The delay goes to the sprite's current thread, whichever coroutine made the call; with no
    // thread there is nothing to schedule.
    if (TScript* thread = mData->mThread) {
        if (lua_gettop(L) == 1) {
            thread->SetDelay(qzLuaNumberTo<unsigned>(lua_tonumber(L, 1)), true, true, false);
        } else {
            thread->Pause();
        }
    }
    if (!qzLuaCanYield(L)) {
        return 0;
    }
    // lua_yield has to be the return expression of a bound function, so the delay is set before
    // it.
    return lua_yield(L, 0);
}

unsigned TAnimatedSprite::Random(unsigned min, unsigned max) {
    // An empty or reversed range has only min to give.
    if (max <= min) {
        return min;
    }
    TPlatform* platform = TPlatform::GetInstance();
    unsigned value;
    if (platform) {
        value = platform->Rand();
    } else {
        // Static, so successive calls continue one sequence instead of starting it afresh.
        static TRandom sFallback;
        value = sFallback.Rand32();
    }
    // Random(3, 7) with a drawn value of 10 gives 3 + 10 % 4 = 5.
    return min + value % (max - min);
}
