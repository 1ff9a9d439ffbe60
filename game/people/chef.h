// The cook behind the counter: an animation of the restaurant's chef that fades in while the
// oven cooks and out when it stops. Its script decides what "gChefVisible" and "gChefSpeed"
// mean; the program only sets them. Not part of a snapshot.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/vec.h"

class TAnimatedSprite;
class TOven;

class TChef {
public:
    // The speed until the script says otherwise.
    static constexpr float kDefaultSpeed = 120.0f;

    TChef();
    virtual ~TChef();
    TChef(TChef const&) = delete;
    TChef& operator=(TChef const&) = delete;

    void Reset();
    void Update(float dt, TOven* oven);
    // The oven's cook time over its base cook time.
    void ChangeSpeed(float factor);
    // Drawn by the counter, only while faded in.
    virtual void Draw();

    float GetFade() const { return mFade; }
    bool IsCooking() const { return mCooking; }
    float GetBaseSpeed() const { return mBaseSpeed; }
    TVec2 GetPosition() const { return mPosition; }

    boost::shared_ptr<TAnimatedSprite> mAnimation;
    bool mCooking;
    bool mFlipped;
    float mFade;
    TVec2 mPosition;
    float mBaseSpeed;

private:
    // Runs Lua text in the animation's script, when it has one.
    void Run(char const* text);
    void SetVisible(bool visible);
};
