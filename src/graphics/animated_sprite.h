// Animated sprites: a sprite that shows one frame of a shared animated texture and is driven
// by a small Lua program of its own. Every animated sprite owns a Lua state holding the
// animation-script library ("ganimationscript") and the script text of its animation; Play
// runs one of that script's functions as a coroutine that shows frames and waits between them
// on the sprite's clock.
//
// The sprite's scripts live in the platform task list while they run. A reset (Play, Stop,
// Die, a new state) is often asked for by code running inside the very coroutine or state it
// replaces, so what it replaces waits in a held slot for one reset, and is then deleted by the
// task list once no bound call is running. Sprites go before the platform: its teardown
// deletes the scripts still in its task list.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/str.h"
#include "graphics/sprite.h"
#include "lua/lua_bind.h"

class TAnimatedSprite;
class TAnimatedTexture;
class TClock;
class TScript;

class TAnimatedSpriteData : public TLuaBoundObject {
public:
    TAnimatedSpriteData();
    TAnimatedSpriteData(TAnimatedSpriteData const&) = delete;
    TAnimatedSpriteData& operator=(TAnimatedSpriteData const&) = delete;

    // The animated texture's script text; empty without a texture.
    str GetScriptString();
    // Drops the animation thread into the held slot (deleting the one held before). The root
    // state takes over the thread's global table first.
    void ResetThread();

    // 0-based; -1 for none. May lie beyond the texture's last frame.
    int mCurrentFrame;
    boost::shared_ptr<TAnimatedTexture> mTexture;
    // Not owned; null runs the scripts on the platform timer.
    TClock* mClock;
    // Owned by the platform task list while they are in it, by the data otherwise.
    TScript* mRootScript;
    TScript* mThread;
    TScript* mHeldScript;
    TScript* mHeldThread;

private:
    friend class TAnimatedSprite;

    // Puts the script in the platform task list; false when there is no platform, and the
    // data keeps owning it.
    static bool Adopt(TScript* script);
    // Takes the script back from the task list: true when the data owns it now. An adopted
    // script the list no longer holds is the list's to have deleted.
    static bool TakeBack(TScript* script, bool adopted);
    // Empty a held slot. The occupant is deleted on a later task pass, when no Lua code can
    // be running in it.
    void DeleteHeldThread();
    void DeleteHeldScript();
    // The root script into the held slot, paused, and forgotten.
    void HoldRootScript();

    bool mRootAdopted;
    bool mThreadAdopted;
};

class TAnimatedSprite : public TSprite, public TLuaBoundObject {
public:
    static boost::shared_ptr<TAnimatedSprite> Create(int layer);
    static int ClassId();

    explicit TAnimatedSprite(int layer);
    // Every coroutine of the sprite's state is deleted before the state itself.
    ~TAnimatedSprite() override;

    char const* GetTypeName() const override { return "TAnimatedSprite"; }
    bool IsKindOf(int classId) const override {
        return classId == ClassId() || TSprite::IsKindOf(classId);
    }

    // Shows the sprite's frame of the shared texture.
    void Draw(TDrawSpec const& parent, int depth) override;
    // Measured around the frame's registration point unless the sprite sets its own centre.
    TRect GetRect(TDrawSpec const& parent, int depth) override;
    bool HitTest(TPoint const& point, TDrawSpec const& parent, int alphaThreshold,
                 int depth) override;
    // An animated texture also becomes the sprite's animation; any other clears it.
    void SetTexture(boost::shared_ptr<TTexture> texture) override;

    // The animation (and its sheet and mask, where given) becomes the sprite's texture, also
    // when it cannot be loaded; true when there is one. Frame and scripts stay.
    bool Init(str animation, str image, str mask);
    boost::shared_ptr<TAnimatedTexture> GetAnimatedTexture() const { return mData->mTexture; }
    // 1 without a texture.
    int GetNumFrames() const;
    int GetCurrentFrame() const { return mData->mCurrentFrame; }
    // Ignored below -1; a frame past the texture's last is stored but not shown.
    void SetCurrentFrame(int frame);
    void SetAlpha(float alpha) { mDrawSpec.mAlpha = alpha; }
    // Also moves the running animation to the clock; later scripts start on it.
    void SetClock(TClock* clock);

    // The animation thread, else the root script (built when there is none), for running
    // more Lua in the sprite's state.
    TScript* GetScript();
    // A fresh Lua state: the library, the bound globals and the animation's script.
    void NewScript();
    // Runs the global function of that name as the sprite's animation: at once up to its
    // first wait, then frame by frame from the task list. An empty name plays nothing.
    void Play(str function);
    // Holds or continues the animation, and those of animated children down to depth (-1:
    // the whole subtree). Nothing happens to a sprite that never played, children included.
    void Pause(bool pause, int depth);
    // True while this sprite's coroutine waits between frames, or, within depth, a child's.
    bool IsPlaying(int depth);
    // Drops the coroutine; the state stays.
    void Stop();
    // Drops the whole state; the next Play or GetScript builds a new one.
    void Die();
    // Detaches the sprite from its parent.
    void RemoveSprite();
    // Lua: with exactly one argument the coroutine runs again that many milliseconds from
    // now, otherwise it is held; then it yields, or returns where it cannot yield.
    int WaitLuaNextFrame(lua_State* L);
    // min + a platform random number mod (max - min): min to max - 1; min when max <= min.
    static unsigned Random(unsigned min, unsigned max);

    TAnimatedSpriteData* GetData() const { return mData; }

private:
    // The sprite's frame onto the shared texture.
    void ApplyFrame();

    TAnimatedSpriteData* mData;
};
