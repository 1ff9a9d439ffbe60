// Loading and playing the art and sounds of the kitchen and service stations. Every asset may
// be missing: a missing one is named once on the debug output and then skipped, so that a
// restaurant without some art or sound plays on without it.
#pragma once

#include <boost/shared_ptr.hpp>

#include "base/rect.h"
#include "base/str.h"
#include "base/vec.h"

class TAnimatedSprite;
class TSound;
class TTexture;

namespace kitchen {

// The texture, or empty with one debug line naming the owner.
boost::shared_ptr<TTexture> Texture(char const* owner, str name);
// The one debug line of a missing picture, for stations that load quietly and name what is
// missing only once they would draw it.
void ReportMissing(char const* owner, str name);
// The sound (sound type 1000), or empty with one debug line.
boost::shared_ptr<TSound> Sound(char const* owner, str name);
// A sprite on the game clock; it has no animated texture when the file did not load (one
// debug line).
boost::shared_ptr<TAnimatedSprite> Sprite(char const* owner, str animation);
// True when the sprite holds an animation.
bool HasArt(boost::shared_ptr<TAnimatedSprite> const& sprite);

// Plays the sound when it is loaded and no rollback is being replayed.
void Play(boost::shared_ptr<TSound> const& sound);
// The sounds asked to play since the process started, and the last one's name.
struct TPlayLog {
    unsigned mCount = 0;
    str mLast;
};
TPlayLog& PlayLog();
// One of two, by the lowest bit of the profile's cosmetic generator.
void PlayOneOf(boost::shared_ptr<TSound> const* pair);
// Starts the sprite's script function when the sprite holds an animation.
void Animate(boost::shared_ptr<TAnimatedSprite> const& sprite, char const* function);
bool Replaying();

// The one-second triangle wave of the stations' highlights: 0 at whole seconds, 1 at halves.
float Pulse(float seconds);

// The texture centred at the point (alpha 1, scale 1), when it is loaded.
void DrawCentred(boost::shared_ptr<TTexture> const& texture, TVec2 at);

// The texture's size centred on the truncated point, halves rounded toward zero; an empty box
// without the texture, so that a station missing its look is never hit.
TRect CentredBox(boost::shared_ptr<TTexture> const& texture, TVec2 at);
// Left and top inclusive, right and bottom exclusive.
bool Inside(TRect const& box, TPoint const& point);
// Whether a table of the zone is the player's: every table when the level is not zoned, and a
// shared table (zone -1) for both players.
bool ZoneCounts(bool zoned, int zone, int player);

}  // namespace kitchen
