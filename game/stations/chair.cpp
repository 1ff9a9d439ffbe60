/*
 * Draws one seat, as a chair, a bar stool or a high chair with a baby, and counts how often the
 * same colour sits on it in a row. The constructor picks the art from the folder text; stools get
 * no baby sprites, so the mood and drawing code tests for them. SetColor keeps the colour and its
 * chain, which Draw shows as a flag with a multiplier. What a snapshot restores is mState alone;
 * location and art stay outside it.
 */
#include "stations/chair.h"

#include "base/debug.h"
#include "files/file.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/text_graphic.h"
#include "graphics/texture.h"
#include "people/customer_settings.h"
#include "play/score_manager.h"
#include "profile/settings.h"

namespace {

char const* const kFlagNames[TChair::kNumFlags] = {"ui/flag_red", "ui/flag_blue",
                                                   "ui/flag_green", "ui/flag_yellow",
                                                   "ui/flag_purple"};
char const* const kBabyFile = "furniture/highchairbaby.anm";
char const* const kChainFont = "assets/fonts/default.mvec";
constexpr int kChainTextWidth = 13;
constexpr int kChainTextHeight = 14;
// The count is centred where the 13-pixel box centres it, in a box wide enough for "x" and
// two digits of this game's font: in 13 pixels only the "x" fitted, and the digits broke onto
// a line below the box.
constexpr int kChainTextRoom = 27;
// Comes to 7: the wider box starts 7 pixels further left, which keeps the text's centre in place.
constexpr int kChainTextShift = (kChainTextRoom - kChainTextWidth) / 2;

float DrawScale() { return gSettings ? gSettings->mDrawScale : 1.0f; }

// A missing animation or anchor gives a zero offset, so the thing placed by it lands on the
// chair's own location.
TPoint Anchor(boost::shared_ptr<TAnimatedTexture> const& anim, char const* name) {
    int x = 0, y = 0;
    if (anim && anim->GetAnchorPoint(0, name, &x, &y)) {
        return TPoint(x, y);
    }
    return TPoint();
}

TColor Tint(int colour) { return TCustomerSettings::GetCustomerColor(eCustomerColors(colour)); }

}  // namespace

// The folder must end in a slash, as file names are appended directly.
TChair::TChair(str folder, int colour, int number)
    : mNumber(number), mTextOffset(-5, -10), mChainText(nullptr) {
    mState.mColor = colour;
    // Stools have a single look, so each upgrade level gets the same art and Draw can index by
    // level for both kinds.
    if (folder.find(str("barstool")) >= 0) {
        for (int i = 0; i < kNumLooks; ++i) {
            mBaseLooks[i] = TTexture::Get(folder + "green_base", 0);
            mTintLooks[i] = TTexture::Get(folder + "green_tint", 0);
        }
        mAnim = TAnimatedTexture::Get(folder + "green.anm", "green_base", "");
    } else {
        for (int i = 0; i < kNumLooks; ++i) {
            mBaseLooks[i] = TTexture::Get(folder + str::getFormatted("chair%d_base", i + 1), 0);
            mTintLooks[i] = TTexture::Get(folder + str::getFormatted("chair%d_tint", i + 1), 0);
        }
        mAnim = TAnimatedTexture::Get(folder + "chairinfo.anm", "chair1_base", "");

        str restaurant = gSettings ? gSettings->GetCurrentRestaurantFolder() : str();
        str babyFile = restaurant + kBabyFile;
        // Falls back to the shared baby when the restaurant has no file of its own.
        if (restaurant.length() == 0 || !TFile::Exists(babyFile)) {
            babyFile = kBabyFile;
        }
        mBaby = TAnimatedSprite::Create(0);
        mBabyTint = TAnimatedSprite::Create(0);
        // A missing baby leaves empty sprites, which draw nothing.
        mBaby->Init(babyFile, "highchairbaby_base", "");
        mBabyTint->Init(babyFile, "highchairbaby_tint", "");
        if (gSettings) {
            mBaby->SetClock(&gSettings->mGameClock);
        }
        mBaby->Play("Happy");
    }
    if (!mAnim) {
        WriteDbg("Chair %d: no chair animation in \"%s\"", number, folder.c_str());
    }
    for (int i = 0; i < kNumFlags; ++i) {
        mFlags[i] = TTexture::Get(kFlagNames[i], 0);
    }
    mSitOffset = Anchor(mAnim, "sit");
    mFlagOffset = Anchor(mAnim, "flag");
    mChainText = TTextGraphic::Create("", kChainTextRoom, kChainTextHeight, 5, kChainFont, 13,
                                      TColor(0, 0, 0, 1));
}

// The text graphic is a plain pointer and has to be given back through Destroy.
TChair::~TChair() { TTextGraphic::Destroy(mChainText); }

TPoint TChair::GetLocation(bool* flipped) const {
    if (flipped) {
        *flipped = mState.mFlipped != 0;
    }
    return mLocation;
}

// The offset is mirrored with the chair: at x 300 a sit anchor of 12 gives 312, or 288 when
// flipped.
TPoint TChair::GetSitLocation(bool* flipped) const {
    if (flipped) {
        *flipped = mState.mFlipped != 0;
    }
    int dx = mState.mFlipped ? -mSitOffset.x : mSitOffset.x;
    return TPoint(mLocation.x + dx, mLocation.y + mSitOffset.y);
}

TRect TChair::BoundingBox() const {
    if (!mAnim) {
        return TRect(mLocation.x, mLocation.y, mLocation.x, mLocation.y);
    }
    TRect box = mAnim->GetAnimationBoundingBox();
    return TRect(box.left + mLocation.x, box.top + mLocation.y, box.right + mLocation.x,
                 box.bottom + mLocation.y);
}

// The unsigned comparison also turns away negative levels. Draw indexes the looks with mUpgrade
// unchecked and relies on this range.
void TChair::SetChairUpgrade(int level) {
    if (unsigned(level) < unsigned(kNumLooks)) {
        mState.mUpgrade = level;
    }
}

// Without a score manager this only sets the colour and leaves the chain alone. With one, a chair
// at kNoColor stays so, another colour restarts the chain at 0, and the same colour raises it and
// returns true.
bool TChair::SetColor(int player, int colour, TScoreManager* score) {
    TChairState& s = mState;
    if (s.mColor == kNoColor) {
        if (!score) {
            s.mColor = colour;
        }
        return false;
    }
    if (!score) {
        s.mColor = colour;
        return false;
    }
    if (s.mColor != colour) {
        s.mChain = 0;
        s.mColor = colour;
        return false;
    }
    s.mChain += 1;
    // The bonus is asked with the raised chain, before the cap.
    score->ChairBonus(player, s.mChain, colour, float(mLocation.x), float(mLocation.y));
    // With a maximum multiplier of 5 the cap is 4: a chain of 4 is raised to 5 for the bonus call,
    // then stored as 4 again.
    int cap = score->mState.mMaxChairBonusMultiplier - 1;
    if (s.mChain > cap) {
        s.mChain = cap;
    }
    return true;
}

// The animation starts only when the mood changes, so repeated calls do not restart it. The mood
// is also kept for stools, which have no baby to play it.
void TChair::SetChairMood(bool happy) {
    if (happy && mState.mMood == 0) {
        if (mBaby) {
            mBaby->Play("Happy");
        }
        mState.mMood = 1;
    } else if (!happy && mState.mMood == 1) {
        if (mBaby) {
            mBaby->Play("Sad");
        }
        mState.mMood = 0;
    }
}

// Once the "Sad" animation has run out the baby turns happy again; a baby already happy is left as
// it is.
void TChair::UpdateChairMood() {
    if (mBaby && !mBaby->IsPlaying(0)) {
        SetChairMood(true);
    }
}

bool TChair::RestoreState(TStateCursor& at) {
    TChairState const* saved = at.ReadOne<TChairState>();
    if (!saved) {
        return false;
    }
    mState = *saved;
    return true;
}

// A fade of 0.25 draws at 0.75 alpha; zero or less draws at full strength.
void TChair::Draw(float fade, float second) {
    (void)second;
    TChairState const& s = mState;
    float alpha = fade > 0 ? 1 - fade : 1.0f;
    float scale = DrawScale();
    float x = float(mLocation.x), y = float(mLocation.y);
    unsigned mirror = s.mFlipped ? unsigned(TDrawSpec::kMirrorX) : 0u;

    if (s.mHighChair) {
        if (mBaby && mBabyTint && mBaby->GetAnimatedTexture() && mBabyTint->GetAnimatedTexture()) {
            TDrawSpec spec(TVec2(s.mFlipped ? x + 10 : x - 10, y + 5), alpha, 1.0f, mirror);
            mBaby->Draw(spec, -1);
            mBabyTint->mDrawSpec.mTint = Tint(s.mBabyColor);
            // The tint sprite is never played itself; it copies the baby's frame so that both
            // layers move together.
            mBabyTint->SetCurrentFrame(mBaby->GetCurrentFrame());
            TPoint tintReg = mBabyTint->GetAnimatedTexture()->GetRegistrationPoint();
            TPoint babyReg = mBaby->GetAnimatedTexture()->GetRegistrationPoint();
            // The two layers may have different registration points, so the tint is shifted by the
            // difference to lie exactly over the baby.
            spec.mMatrix.row[2].x -= float(tintReg.x - babyReg.x);
            spec.mMatrix.row[2].y -= float(tintReg.y - babyReg.y);
            mBabyTint->Draw(spec, -1);
        }
    } else {
        int look = s.mUpgrade;
        if (mBaseLooks[look] && mTintLooks[look]) {
            TDrawSpec spec(TVec2(x * scale, y * scale), alpha, scale, mirror);
            mBaseLooks[look]->DrawSprite(spec);
            // The base is drawn uncoloured, and only the second layer takes the customer colour.
            spec.mTint = Tint(s.mColor);
            mTintLooks[look]->DrawSprite(spec);
        }
    }

    // The colour indexes mFlags, so its range is checked here first.
    if (s.mShowChain && s.mChain > 0 && s.mColor >= 0 && s.mColor < kNumFlags) {
        float fx = s.mFlipped ? x - mFlagOffset.x : x + mFlagOffset.x;
        float fy = y + mFlagOffset.y;
        if (mFlags[s.mColor]) {
            mFlags[s.mColor]->DrawSprite(TDrawSpec(TVec2(fx, fy), alpha, 1.0f, mirror));
        }
        if (mChainText) {
            // The stored chain is one below the multiplier shown: a chain of 1 reads "x2".
            mChainText->SetText(str::getFormatted("x%d", s.mChain + 1));
            mChainText->SetColor(TColor(0, 0, 0, alpha));
            int top = mLocation.y + mFlagOffset.y + mTextOffset.y;
            // With the chair at x 300 and a flag offset of 10, the text box starts at 305, or at
            // 282 when flipped. After the shift it starts at 298 or 275, and its centre lies 11.5
            // pixels to either side of the chair.
            int left = s.mFlipped
                           ? mLocation.x - mFlagOffset.x - mTextOffset.x - kChainTextWidth
                           : mLocation.x + mFlagOffset.x + mTextOffset.x;
            left -= kChainTextShift;
            mChainText->Draw(TRect(left, top, left + kChainTextRoom, top + kChainTextHeight),
                             1.0f, 0, 1.0f, boost::shared_ptr<TTexture>());
        }
    }
}
