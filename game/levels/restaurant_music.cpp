/*
 * Plays a restaurant's intro, then random pieces from its music folder. Initialize builds the list
 * of pieces and keeps their sounds loaded. StartMusic plays the intro and hands the instance its
 * callback and a first queued piece. From then on a completion notice makes TMusicCallBack draw
 * another piece and queue it. Initialize has to run before StartMusic, or the list is empty and
 * nothing follows the intro.
 */
#include "levels/restaurant_music.h"

#include "files/file.h"
#include "levels/restaurant_settings.h"
#include "profile/settings.h"

namespace {

int const kMusicType = 1001;

}  // namespace

void TMusicCallBack::OnComplete(boost::shared_ptr<TSoundInstance> instance,
                                boost::shared_ptr<TSound>) {
    if (!mMusic) {
        return;
    }
    boost::shared_ptr<TSound> piece = mMusic->GetNextMusicPiece();
    // An empty piece list gives no sound here; nothing more is queued then and the chain ends.
    if (instance && piece) {
        instance->SetCompleteAction(this, piece);
    }
}

TRestaurantMusic::TRestaurantMusic() : mCallBack(new TMusicCallBack(this)) {}

TRestaurantMusic::~TRestaurantMusic() {
    mAssets.Release();
    delete mCallBack;
    mCallBack = nullptr;
    mInstance.reset();
}

str TRestaurantMusic::IntroName() {
    // The own diner has no catalogue folder, so its intro lies at the asset root.
    str folder = gSettings ? gSettings->GetCurrentRestaurantFolder() : str("");
    return folder + "audio/intro/music_intro.ogg";
}

void TRestaurantMusic::Initialize() {
    // An instance whose sound is let go of plays on out of reach: it could no longer be
    // paused or killed, and two pieces would sound at once. What plays now stays loaded.
    boost::shared_ptr<TSound> playing = mInstance ? mInstance->GetSound() : nullptr;
    boost::shared_ptr<TSound> queued = mInstance ? mInstance->GetNextSound() : nullptr;
    mAssets.Release();
    mPieces.clear();
    str folder = TRestaurantSettings::GetInstance()->GetMusicFolder();
    str name;
    while (TFile::GetNextFile(folder, &name, false)) {
        // The find calls give a negative number when the text is absent. "jazz1.ogg" is therefore
        // listed, while "music_intro.ogg" is left out of the random pieces.
        if (name.find(".ogg") >= 0 && name.find("_intro.ogg") < 0) {
            mPieces.push_back(name);
        }
    }
    for (str const& piece : mPieces) {
        mAssets.AddAsset(piece, TSound::Get(piece, false, kMusicType));
    }
    str intro = IntroName();
    mAssets.AddAsset(intro, TSound::Get(intro, false, kMusicType));
    for (boost::shared_ptr<TSound> const& sound : {playing, queued}) {
        if (sound && !mAssets.GetAsset(sound->GetName())) {
            mAssets.AddAsset(sound->GetName(), sound);
        }
    }
}

void TRestaurantMusic::StartMusic() {
    if (mInstance) {
        mInstance->Kill();
        mInstance.reset();
    }
    if (boost::shared_ptr<TSound> intro = TSound::Get(IntroName(), false, kMusicType)) {
        mInstance = intro->Play(false);
    }
    // Without an intro, or when it gives no instance, a random piece opens the music instead.
    if (!mInstance) {
        if (boost::shared_ptr<TSound> piece = GetNextMusicPiece()) {
            mInstance = piece->Play(false);
        }
    }
    if (mInstance) {
        mInstance->SetCompleteAction(mCallBack, GetNextMusicPiece());
    }
}

boost::shared_ptr<TSound> TRestaurantMusic::GetNextMusicPiece() {
    if (mPieces.empty()) {
        return boost::shared_ptr<TSound>();
    }
    // The remainder keeps the index below the list's size, and the test above rules out a division
    // by zero. The same piece can come up twice running.
    size_t index = TSettings::NonLogicRandom() % mPieces.size();
    return TSound::Get(mPieces[index], false, kMusicType);
}

void TRestaurantMusic::PauseMusic(bool pause) {
    if (mInstance) {
        mInstance->Pause(pause);
    }
}

void TRestaurantMusic::StopMusic() {
    if (mInstance) {
        mInstance->Kill();
        mInstance.reset();
    }
}
