// The sound manager: pausing for the background and by type, and the poll that restarts
// loops and delivers completion notices, also when callbacks stop other streams.
#include "sound_fixture.h"

namespace {

// Drives the sound manager without a real clock: the tests play sounds, pull a counted number of
// mixed frames and compare them with the samples each sound should give from a known position.
// Mixing only marks a stream as done. HandleNotifications then restarts it if it loops, or sends
// its completion notice and takes it off the manager. Pauses, kills and volumes go in between
// pulls, so each expected position follows from the frames pulled since the last start.
TEST_F(SoundTest, TheBackgroundPausesSoundsAndKeepsTheGamesPause) {
    boost::shared_ptr<TSound> a = Load("audio/a44s.ogg");
    boost::shared_ptr<TSound> b = Load("audio/b44s.ogg");
    boost::shared_ptr<TSound> c = Load("audio/c44m.ogg");
    boost::shared_ptr<TSoundInstance> playing = a->Play(false);
    boost::shared_ptr<TSoundInstance> paused = b->Play(false);
    paused->Pause(true);
    EXPECT_TRUE(SameSamples(Pull(200), Expected(a, 0, 200)));

    // Only a stream that was running gets the system pause. The one the game had paused is left
    // unmarked, so coming back to the foreground has no reason to start it.
    mManager->AppActivate(false);
    EXPECT_TRUE(playing->GetStream()->IsSystemPaused());
    EXPECT_FALSE(paused->GetStream()->IsSystemPaused());
    // Counted after the first deactivation: a repeated one must find nothing to stop and so never
    // take the output's lock.
    int locks = mOutput->mLocks;
    mManager->AppActivate(false);
    EXPECT_EQ(mOutput->mLocks, locks);

    // Started in the background, a sound waits: silent and unfinished.
    boost::shared_ptr<TSoundInstance> waiting = c->Play(false);
    // The output tests give this sound 0.08 seconds, about 3528 frames at 44100 Hz, so 5000 frames
    // would have finished it had it moved at all.
    EXPECT_TRUE(Silent(Pull(5000)));
    mManager->HandleNotifications();
    EXPECT_FALSE(waiting->GetStream()->IsDone());
    EXPECT_EQ(mManager->GetStreamCount(), 3u);

    // In the foreground again both start from their beginnings at the current volume; the
    // game's pause holds until the game lifts it, and then that sound starts over too.
    mManager->SetTypeVolume(1000, 0.5f);
    mManager->AppActivate(true);
    EXPECT_TRUE(paused->GetStream()->IsPaused());
    // Level 64 is 256 * 0.5 * 0.5, as the volume is squared. The first sound begins at frame 0
    // again although 200 of its frames were heard before the pause.
    EXPECT_TRUE(SameSamples(Pull(300), Mixed(Expected(a, 0, 300, 64), Expected(c, 0, 300, 64))));
    paused->Pause(false);
    EXPECT_TRUE(SameSamples(Pull(300), Mixed(Mixed(Expected(a, 300, 300, 64),
                                                   Expected(c, 300, 300, 64)),
                                             Expected(b, 0, 300, 64))));
}

TEST_F(SoundTest, PausingByTypeLeavesTheOtherTypesPlaying) {
    boost::shared_ptr<TSound> music = Load("audio/a44s.ogg", 1001);
    boost::shared_ptr<TSound> effect = Load("audio/c44m.ogg");
    boost::shared_ptr<TSoundInstance> piece = music->Play(true);
    boost::shared_ptr<TSoundInstance> click = effect->Play(false);
    // Moves both sounds to frame 100, which is why the effect is expected from there once the
    // music is paused.
    Pull(100);

    mManager->PauseAllSounds(true, 1001);
    EXPECT_TRUE(piece->GetStream()->IsPaused());
    EXPECT_FALSE(click->GetStream()->IsPaused());
    EXPECT_TRUE(SameSamples(Pull(200), Expected(effect, 100, 200)));

    // Resuming starts the music over and applies the manager's volumes again.
    piece->GetStream()->SetVolume(0.0f);
    // The stream was set to 0 directly, so reading 1 afterwards shows that resuming wrote the
    // manager's volume over it.
    mManager->PauseAllSounds(false, 1001);
    EXPECT_FLOAT_EQ(piece->GetStream()->GetVolume(), 1.0f);
    // The effect was never stopped and stands at 100 + 200 = 300, while the music is back at 0.
    EXPECT_TRUE(SameSamples(Pull(200), Mixed(Expected(music, 0, 200), Expected(effect, 300, 200))));

    mManager->PauseAllSounds(true, TSoundManager::kAllTypes);
    EXPECT_TRUE(Silent(Pull(200)));
    mManager->PauseAllSounds(false, TSoundManager::kAllTypes);
    // The effect had reached frame 500, yet it starts over as well: a pause keeps no position,
    // whichever type it was given.
    EXPECT_TRUE(SameSamples(Pull(200), Mixed(Expected(music, 0, 200), Expected(effect, 0, 200))));
}

TEST_F(SoundTest, ALoopRestartsUntilKilledAndHearsOfItsEndOnce) {
    boost::shared_ptr<TSound> loop = Load("audio/b44s.ogg");
    TRecordingCallBack callback;
    boost::shared_ptr<TSoundInstance> instance = loop->Play(true);
    instance->SetCompleteAction(&callback, boost::shared_ptr<TSound>());
    // Kept to show that a restart reuses the same stream object. It is not to be used after the
    // Kill below, which takes the stream off the manager.
    TSoundStream* stream = instance->GetStream();
    int frames = Frames(loop);
    for (int round = 0; round < 3; ++round) {
        // Pulls exactly one length, so the stream is done on its last frame and each round has to
        // begin at frame 0 with no samples lost.
        EXPECT_TRUE(SameSamples(Pull(frames), Expected(loop, 0, frames))) << "round " << round;
        EXPECT_TRUE(stream->IsDone());
        mManager->HandleNotifications();
        EXPECT_FALSE(stream->IsDone());
        EXPECT_EQ(instance->GetStream(), stream);
        EXPECT_EQ(mManager->GetStreamCount(), 1u);
    }
    // Three ends have passed without a notice, since a restarted loop has not completed. Only the
    // kill reports it.
    EXPECT_TRUE(callback.mCalls.empty());
    instance->Kill();
    ASSERT_EQ(callback.mCalls.size(), 1u);
    EXPECT_EQ(callback.mCalls[0].instance, instance);
    EXPECT_FALSE(callback.mCalls[0].next);
    EXPECT_EQ(mManager->GetStreamCount(), 0u);
}

TEST_F(SoundTest, StreamsFinishedByOnePollAreHandledLastRegisteredFirst) {
    boost::shared_ptr<TSound> b = Load("audio/b44s.ogg");
    boost::shared_ptr<TSound> t = Load("audio/sfx/turbulence.ogg");
    TRecordingCallBack callback;
    boost::shared_ptr<TSoundInstance> first = b->Play(false);
    boost::shared_ptr<TSoundInstance> second = t->Play(false);
    first->SetCompleteAction(&callback, boost::shared_ptr<TSound>());
    second->SetCompleteAction(&callback, boost::shared_ptr<TSound>());
    // Ten frames past the end of b. The asserts below make sure that t has ended too, as the order
    // can only be seen if one poll meets both.
    Pull(Frames(b) + 10);
    ASSERT_TRUE(first->GetStream()->IsDone());
    ASSERT_TRUE(second->GetStream()->IsDone());
    EXPECT_TRUE(callback.mCalls.empty());

    mManager->HandleNotifications();
    ASSERT_EQ(callback.mCalls.size(), 2u);
    EXPECT_EQ(callback.mCalls[0].instance, second);
    EXPECT_EQ(callback.mCalls[1].instance, first);
    EXPECT_EQ(first->GetStream(), nullptr);
    EXPECT_EQ(mManager->GetStreamCount(), 0u);
    EXPECT_EQ(mOutput->mMixer->GetVoiceCount(), 0u);
    // Nothing of this sound is left to stop, so Kill returns false.
    EXPECT_FALSE(b->Kill());
}

TEST_F(SoundTest, CallbacksThatKillOtherStreamsLeaveThePollIntact) {
    boost::shared_ptr<TSound> shortSound = Load("audio/b44s.ogg");
    boost::shared_ptr<TSound> longSound = Load("audio/a44s.ogg");
    TRecordingCallBack callback;
    boost::shared_ptr<TSoundInstance> w = shortSound->Play(false);
    boost::shared_ptr<TSoundInstance> x = longSound->Play(false);
    boost::shared_ptr<TSoundInstance> y = shortSound->Play(false);
    boost::shared_ptr<TSoundInstance> z = shortSound->Play(false);
    // All four share one callback, so its list of calls gives the order across the streams.
    for (boost::shared_ptr<TSoundInstance> const& i : {w, x, y, z}) {
        i->SetCompleteAction(&callback, boost::shared_ptr<TSound>());
    }
    // z is handled first: its callback kills w, which has finished as well, and starts a
    // new sound, which waits for the next poll.
    boost::shared_ptr<TSoundInstance> started;
    callback.mAction = [&](boost::shared_ptr<TSoundInstance> instance, boost::shared_ptr<TSound>) {
        if (instance == z) {
            // Kill sends w's notice at once, inside z's callback and before the poll gets to y.
            // The poll must not then handle w a second time.
            w->Kill();
            started = longSound->Play(false);
        }
    };
    // Five frames past the end of the short sound finish w, y and z but leave x playing, so the
    // poll also has to step over an unfinished stream.
    int played = Frames(shortSound) + 5;
    Pull(played);
    ASSERT_FALSE(x->GetStream()->IsDone());

    mManager->HandleNotifications();
    std::vector<boost::shared_ptr<TSoundInstance>> heard;
    for (TRecordingCallBack::TCall const& call : callback.mCalls) {
        heard.push_back(call.instance);
    }
    EXPECT_EQ(heard, (std::vector<boost::shared_ptr<TSoundInstance>>{z, w, y}));
    // Of five streams started, x and the new one remain.
    EXPECT_EQ(mManager->GetStreamCount(), 2u);
    ASSERT_TRUE(started);
    ASSERT_NE(x->GetStream(), nullptr);
    ASSERT_NE(started->GetStream(), nullptr);
    // x goes on from frame 133's count of played frames, and the new sound starts at 0 because
    // nothing was pulled since the callback began it.
    EXPECT_TRUE(SameSamples(Pull(100),
                            Mixed(Expected(longSound, played, 100), Expected(longSound, 0, 100))));
}

TEST_F(SoundTest, DestroyingTheManagerDeliversNoCallbacks) {
    boost::shared_ptr<TSound> sound = Load("audio/a44s.ogg");
    boost::shared_ptr<TSound> next = Load("audio/b44s.ogg");
    TRecordingCallBack callback;
    boost::shared_ptr<TSoundInstance> looping = sound->Play(true);
    boost::shared_ptr<TSoundInstance> chained = sound->Play(false);
    looping->SetCompleteAction(&callback, boost::shared_ptr<TSound>());
    chained->SetCompleteAction(&callback, next);
    // Both streams are now done but not polled: a poll would restart one and send the other's
    // notice. The manager is destroyed in just this state.
    Pull(Frames(sound));

    delete mPlatform;
    mPlatform = nullptr;
    EXPECT_TRUE(callback.mCalls.empty());
    // The instances outlive the manager through their shared pointers, so they must give a null
    // stream and not one that is gone.
    EXPECT_EQ(looping->GetStream(), nullptr);
    EXPECT_EQ(chained->GetStream(), nullptr);
}

}  // namespace
