/*
 * Gives the stations one way to load and play art and sound, and does their small sums for
 * highlights, hit boxes and zones. A missing file ends in a debug line, and Play, Animate,
 * DrawCentred and CentredBox accept the empty result, so callers need no checks before them. Play
 * and PlayOneOf stay silent while gSettings says that a replay is running.
 */
#include "stations/kitchen_assets.h"

#include <cmath>

#include "files/file.h"
#include "graphics/animated_sprite.h"
#include "graphics/draw_spec.h"
#include "graphics/texture.h"
#include "profile/settings.h"
#include "sound/sound.h"
#include "stations/eating_station.h"

namespace kitchen {

boost::shared_ptr<TTexture> Texture(char const* owner, str name) {
    boost::shared_ptr<TTexture> texture = TTexture::Get(name, 0);
    if (!texture) {
        ReportMissing(owner, name);
    }
    return texture;
}

void ReportMissing(char const* owner, str name) {
    TEatingStation::ReportOnce(str::getFormatted(
        "%s: the picture \"%s\" is missing and not drawn", owner, name.c_str()));
}

boost::shared_ptr<TSound> Sound(char const* owner, str name) {
    // Asked only when the file is there: the sound layer names a missing file on every request.
    boost::shared_ptr<TSound> sound;
    if (TFile::Exists(name)) {
        sound = TSound::Get(name, true, 1000);
    }
    if (!sound) {
        TEatingStation::ReportOnce(str::getFormatted(
            "%s: the sound \"%s\" is missing; it stays silent", owner, name.c_str()));
    }
    return sound;
}

boost::shared_ptr<TAnimatedSprite> Sprite(char const* owner, str animation) {
    boost::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create(0);
    // The sprite is returned even when Init fails, so callers get an object and ask HasArt whether
    // it can be shown.
    if (!sprite->Init(animation, "", "")) {
        TEatingStation::ReportOnce(str::getFormatted(
            "%s: the animation \"%s\" is missing and not drawn", owner, animation.c_str()));
    }
    if (gSettings) {
        sprite->SetClock(&gSettings->mGameClock);
    }
    return sprite;
}

bool HasArt(boost::shared_ptr<TAnimatedSprite> const& sprite) {
    return sprite && sprite->GetAnimatedTexture();
}

bool Replaying() { return gSettings && gSettings->mReplaying; }

TPlayLog& PlayLog() {
    static TPlayLog sLog;
    return sLog;
}

void Play(boost::shared_ptr<TSound> const& sound) {
    if (sound && !Replaying()) {
        // The log is written only past the test above, so replayed and missing sounds leave it as
        // it was.
        PlayLog().mCount += 1;
        PlayLog().mLast = sound->GetName();
        sound->Play(false);
    }
}

void PlayOneOf(boost::shared_ptr<TSound> const* pair) {
    // Play would refuse too, but returning here also keeps a replay from advancing the random
    // generator.
    if (Replaying()) {
        return;
    }
    Play(pair[TSettings::NonLogicRandom() & 1u]);
}

void Animate(boost::shared_ptr<TAnimatedSprite> const& sprite, char const* function) {
    if (HasArt(sprite)) {
        sprite->Play(function);
    }
}

float Pulse(float seconds) {
    // Only the fraction of the second counts: 2.25 gives 0.5 on the way up, while 2.75 gives 1.5,
    // which is folded back to 0.5.
    float a = 2.0f * (seconds - std::trunc(seconds));
    return a > 1.0f ? 2.0f - a : a;
}

void DrawCentred(boost::shared_ptr<TTexture> const& texture, TVec2 at) {
    if (texture) {
        texture->DrawSprite(TDrawSpec(at, 1.0f, 1.0f, 0));
    }
}

TRect CentredBox(boost::shared_ptr<TTexture> const& texture, TVec2 at) {
    if (!texture) {
        return TRect(0, 0, 0, 0);
    }
    int x = int(at.x), y = int(at.y);
    int w = int(texture->GetWidth()), h = int(texture->GetHeight());
    // Each half is truncated by itself, so an odd width loses one pixel: w 5 at x 100 gives 98 to
    // 102, 4 wide.
    return TRect(x + (-w) / 2, y + (-h) / 2, x + w / 2, y + h / 2);
}

bool Inside(TRect const& box, TPoint const& point) {
    return point.x >= box.left && point.x < box.right && point.y >= box.top &&
           point.y < box.bottom;
}

bool ZoneCounts(bool zoned, int zone, int player) {
    return !zoned || zone == -1 || zone == player;
}

}  // namespace kitchen
