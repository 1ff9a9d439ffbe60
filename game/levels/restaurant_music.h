// A restaurant's music: its intro, then random pieces of its music folder one after the
// other without a gap. One piece is always queued behind the playing one through the sound
// layer's completion notices.
#pragma once

#include <vector>

#include <boost/shared_ptr.hpp>

#include "base/str.h"
#include "sound/asset_map.h"
#include "sound/sound.h"

class TRestaurantMusic;

// Queues the next piece when the sound layer says a piece has ended.
class TMusicCallBack : public TSoundCallBack {
public:
    explicit TMusicCallBack(TRestaurantMusic* music) : mMusic(music) {}

    void OnComplete(boost::shared_ptr<TSoundInstance> instance,
                    boost::shared_ptr<TSound> next) override;

    TRestaurantMusic* mMusic;
};

class TRestaurantMusic {
public:
    TRestaurantMusic();
    virtual ~TRestaurantMusic();
    TRestaurantMusic(TRestaurantMusic const&) = delete;
    TRestaurantMusic& operator=(TRestaurantMusic const&) = delete;

    // Lists and preloads the current restaurant's pieces and intro.
    void Initialize();
    // Always begins with the intro.
    void StartMusic();
    // A random piece of the list; empty when the list is empty.
    boost::shared_ptr<TSound> GetNextMusicPiece();
    void PauseMusic(bool pause);
    void StopMusic();

    TMusicCallBack* GetCallBack() const { return mCallBack; }
    std::vector<str> const& GetPieces() const { return mPieces; }
    boost::shared_ptr<TSoundInstance> GetInstance() const { return mInstance; }

private:
    static str IntroName();

    TMusicCallBack* mCallBack;
    std::vector<str> mPieces;
    TAssetMap mAssets;
    boost::shared_ptr<TSoundInstance> mInstance;
};
