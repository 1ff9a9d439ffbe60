// Playing instances: overlapping, pausing and killing, chaining pieces, completion callbacks,
// and sounds let go of while they play.
#include "sound_fixture.h"

namespace {

// Plays sounds and moves time by hand: Pull mixes frames, and HandleNotifications then tells
// instances that a sound has ended. Tests pull exactly a sound's frame count before handling
// notices, so the switch to a chained sound falls at a known frame. TRecordingCallBack keeps what
// each notice carried, while stream and voice counts show what is still held. The later tests end
// a callback or a sound before the instances that use it, to see which ones stop, go on or fall
// silent.
TEST_F(SoundTest, InstancesOfOneSoundOverlapAndClip) {
    boost::shared_ptr<TSound> sound = Load("audio/a44s.ogg");
    EXPECT_FALSE(sound->Pause(true));
    EXPECT_FALSE(sound->Kill());
    std::vector<boost::shared_ptr<TSoundInstance>> three;
    for (int i = 0; i < 3; ++i) {
        three.push_back(sound->Play(false));
        ASSERT_TRUE(three.back());
    }
    EXPECT_NE(three[0]->GetStream(), three[1]->GetStream());
    TSamples one = Expected(sound, 0, 400);
    TSamples tripled(one.size());
    bool clipped = false;
    for (size_t i = 0; i < one.size(); ++i) {
        tripled[i] = static_cast<int16_t>(std::clamp(3 * one[i], -32768, 32767));
        clipped = clipped || tripled[i] == 32767 || tripled[i] == -32768;
    }
    EXPECT_TRUE(clipped);
    EXPECT_TRUE(SameSamples(Pull(400), tripled));

    // Paused and resumed, each starts again from its beginning.
    EXPECT_TRUE(sound->Pause(true));
    EXPECT_TRUE(Silent(Pull(100)));
    EXPECT_TRUE(sound->Pause(false));
    EXPECT_TRUE(SameSamples(Pull(400), tripled));

    EXPECT_TRUE(sound->Kill());
    EXPECT_FALSE(sound->Kill());
    EXPECT_EQ(mManager->GetStreamCount(), 0u);
    EXPECT_EQ(three[2]->GetStream(), nullptr);
    EXPECT_TRUE(Silent(Pull(100)));
    EXPECT_FALSE(sound->KillInstance(boost::shared_ptr<TSoundInstance>()));
}

TEST_F(SoundTest, PiecesChainWithoutAGap) {
    boost::shared_ptr<TSound> first = Load("audio/b44s.ogg", 1001);
    boost::shared_ptr<TSound> second = Load("audio/sfx/turbulence.ogg", 1001);
    boost::shared_ptr<TSound> third = Load("audio/a44s.ogg", 1001);
    TRecordingCallBack callback;
    // The first notice arrives when the instance has already moved on to second, so the action set
    // here chains third behind second. The size check limits this to the first notice; later ones
    // chain nothing more.
    callback.mAction = [&](boost::shared_ptr<TSoundInstance> instance, boost::shared_ptr<TSound>) {
        if (callback.mCalls.size() == 1) {
            instance->SetCompleteAction(&callback, third);
        }
    };
    boost::shared_ptr<TSoundInstance> instance = first->Play(false);
    instance->SetCompleteAction(&callback, second);
    // The next piece has its voice already; only its buffer is left to start.
    EXPECT_EQ(mOutput->mMixer->GetVoiceCount(), 2u);

    // Pulling exactly this many frames, about 2205 for 0.05 s at 44100 Hz, makes the next pull
    // begin on the first frame of second. A gap would show there as a shifted comparison.
    int frames = Frames(first);
    EXPECT_TRUE(SameSamples(Pull(frames), Expected(first, 0, frames)));
    mManager->HandleNotifications();
    ASSERT_EQ(callback.mCalls.size(), 1u);
    EXPECT_EQ(callback.mCalls[0].instance, instance);
    // The chained sound has already become the playing one, so no next sound is left to report. A
    // kill differs: it hands over the sound that was still waiting.
    EXPECT_FALSE(callback.mCalls[0].next);
    EXPECT_EQ(callback.mCalls[0].playing, second);
    // Neither sound reaches the instance now; the instance itself still does.
    EXPECT_FALSE(first->Pause(true));
    EXPECT_FALSE(second->Pause(true));

    frames = Frames(second);
    EXPECT_TRUE(SameSamples(Pull(frames), Expected(second, 0, frames)));
    mManager->HandleNotifications();
    ASSERT_EQ(callback.mCalls.size(), 2u);
    EXPECT_EQ(callback.mCalls[1].playing, third);
    EXPECT_TRUE(SameSamples(Pull(500), Expected(third, 0, 500)));
    instance->Pause(true);
    EXPECT_TRUE(Silent(Pull(100)));

    instance->Kill();
    // Kill reports at once, with no HandleNotifications in between.
    ASSERT_EQ(callback.mCalls.size(), 3u);
    EXPECT_EQ(mManager->GetStreamCount(), 0u);
}

TEST_F(SoundTest, KillingAChainedInstanceReportsTheNextSoundWhichNeverPlays) {
    boost::shared_ptr<TSound> first = Load("audio/a44s.ogg", 1001);
    boost::shared_ptr<TSound> next = Load("audio/b44s.ogg", 1001);
    TRecordingCallBack callback;
    boost::shared_ptr<TSoundInstance> instance = first->Play(false);
    instance->SetCompleteAction(&callback, next);
    // Only 100 frames of about 4410 are played, so the instance ends by the kill and not by
    // running out.
    Pull(100);

    instance->Kill();
    ASSERT_EQ(callback.mCalls.size(), 1u);
    EXPECT_EQ(callback.mCalls[0].instance, instance);
    EXPECT_EQ(callback.mCalls[0].next, next);
    EXPECT_EQ(instance->GetStream(), nullptr);
    EXPECT_EQ(mManager->GetStreamCount(), 0u);
    EXPECT_EQ(mOutput->mMixer->GetVoiceCount(), 0u);
    // 5000 frames are longer than either sound, so a voice left behind would be heard.
    EXPECT_TRUE(Silent(Pull(5000)));
    mManager->HandleNotifications();
    // The kill was already reported, so handling notices later must not report it again.
    EXPECT_EQ(callback.mCalls.size(), 1u);
}

TEST_F(SoundTest, AChainedSoundReplacedOrDroppedNeverPlays) {
    boost::shared_ptr<TSound> first = Load("audio/b44s.ogg", 1001);
    boost::shared_ptr<TSound> dropped = Load("audio/a44s.ogg", 1001);
    boost::shared_ptr<TSound> kept = Load("audio/c44m.ogg", 1001);
    TRecordingCallBack callback;
    boost::shared_ptr<TSoundInstance> instance = first->Play(false);
    instance->SetCompleteAction(&callback, dropped);
    instance->SetCompleteAction(&callback, kept);
    // One stream plays first and one waits with kept. The stream made for dropped was given back
    // when kept replaced it.
    EXPECT_EQ(mManager->GetStreamCount(), 2u);
    EXPECT_EQ(mOutput->mMixer->GetVoiceCount(), 2u);
    // Replacing the chained sound is no completion, so the callback hears nothing.
    EXPECT_TRUE(callback.mCalls.empty());

    Pull(Frames(first));
    mManager->HandleNotifications();
    ASSERT_EQ(callback.mCalls.size(), 1u);
    EXPECT_EQ(callback.mCalls[0].playing, kept);
    EXPECT_TRUE(SameSamples(Pull(200), Expected(kept, 0, 200)));

    // A callback without a next sound drops what was chained before.
    instance->SetCompleteAction(&callback, dropped);
    instance->SetCompleteAction(&callback, boost::shared_ptr<TSound>());
    EXPECT_EQ(mManager->GetStreamCount(), 1u);
    // 200 frames of kept were pulled above, so this runs 200 frames past its end, enough to raise
    // the notice.
    Pull(Frames(kept));
    mManager->HandleNotifications();
    EXPECT_EQ(callback.mCalls.size(), 2u);
    // With nothing chained, the end takes the stream from the instance instead of moving it on.
    EXPECT_EQ(instance->GetStream(), nullptr);
    EXPECT_EQ(mManager->GetStreamCount(), 0u);
    EXPECT_TRUE(Silent(Pull(1000)));
}

TEST_F(SoundTest, AnEndedInstanceStaysEnded) {
    boost::shared_ptr<TSound> sound = Load("audio/b44s.ogg");
    boost::shared_ptr<TSound> next = Load("audio/a44s.ogg");
    TRecordingCallBack during;
    // Set only once the instance has ended or is ending, so this one must never be called.
    TRecordingCallBack after;
    // An action set while the end is being told changes nothing either.
    during.mAction = [&](boost::shared_ptr<TSoundInstance> instance, boost::shared_ptr<TSound>) {
        instance->SetCompleteAction(&after, next);
    };
    boost::shared_ptr<TSoundInstance> instance = sound->Play(false);
    instance->SetCompleteAction(&during, boost::shared_ptr<TSound>());
    Pull(Frames(sound));
    mManager->HandleNotifications();
    EXPECT_EQ(during.mCalls.size(), 1u);
    EXPECT_EQ(instance->GetStream(), nullptr);
    EXPECT_EQ(mManager->GetStreamCount(), 0u);
    EXPECT_FALSE(sound->Kill());

    // From here the instance has no stream. A new action, a resume and a kill must all pass
    // without starting next, taking a stream or sending a notice.
    instance->SetCompleteAction(&after, next);
    instance->Pause(false);
    instance->Kill();
    EXPECT_EQ(mManager->GetStreamCount(), 0u);
    EXPECT_TRUE(Silent(Pull(5000)));
    mManager->HandleNotifications();
    EXPECT_TRUE(after.mCalls.empty());
    EXPECT_EQ(during.mCalls.size(), 1u);
}

TEST_F(SoundTest, ADestroyedCallbackLeavesItsInstances) {
    boost::shared_ptr<TSound> sound = Load("audio/b44s.ogg");
    boost::shared_ptr<TSound> next = Load("audio/c44m.ogg");
    // Allocated with new so that they can be destroyed while their instances still play.
    TRecordingCallBack* callback = new TRecordingCallBack();
    TRecordingCallBack* replaced = new TRecordingCallBack();
    TRecordingCallBack current;
    boost::shared_ptr<TSoundInstance> one = sound->Play(false);
    boost::shared_ptr<TSoundInstance> two = sound->Play(false);
    boost::shared_ptr<TSoundInstance> three = sound->Play(false);
    one->SetCompleteAction(callback, boost::shared_ptr<TSound>());
    two->SetCompleteAction(callback, next);
    three->SetCompleteAction(replaced, boost::shared_ptr<TSound>());
    three->SetCompleteAction(&current, next);
    // Three playing streams, plus one each for the sounds chained to two and three. Replacing the
    // action on three added only one, since its first action had no next sound.
    EXPECT_EQ(mManager->GetStreamCount(), 5u);

    delete callback;
    EXPECT_EQ(one->GetCallBack(), nullptr);
    EXPECT_EQ(two->GetCallBack(), nullptr);
    EXPECT_FALSE(two->GetNextSound());
    // Deleting the callback also drops the sound it had chained to two, so 5 streams become 4. The
    // three that play are untouched.
    EXPECT_EQ(mManager->GetStreamCount(), 4u);
    // A callback that was replaced on an instance leaves the instance's present action alone.
    delete replaced;
    EXPECT_EQ(three->GetCallBack(), &current);
    EXPECT_EQ(three->GetNextSound(), next);

    // All three reach their end together: one and two finish with nobody to tell, while three
    // reports to current and moves on to next.
    Pull(Frames(sound));
    mManager->HandleNotifications();
    EXPECT_EQ(one->GetStream(), nullptr);
    EXPECT_EQ(two->GetStream(), nullptr);
    ASSERT_EQ(current.mCalls.size(), 1u);
    EXPECT_EQ(current.mCalls[0].playing, next);
}

TEST_F(SoundTest, LettingGoOfASoundStopsItsInstancesSilently) {
    boost::shared_ptr<TSound> sound = Load("audio/a44s.ogg");
    TRecordingCallBack callback;
    boost::shared_ptr<TSoundInstance> once = sound->Play(false);
    boost::shared_ptr<TSoundInstance> looping = sound->Play(true);
    once->SetCompleteAction(&callback, boost::shared_ptr<TSound>());
    looping->SetCompleteAction(&callback, boost::shared_ptr<TSound>());
    Pull(100);

    // This pointer is the sound's last owner; playing instances do not keep it alive, not even the
    // looping one.
    sound.reset();
    // Unlike Kill, letting go of the sound sends no notice.
    EXPECT_TRUE(callback.mCalls.empty());
    EXPECT_EQ(once->GetStream(), nullptr);
    EXPECT_EQ(looping->GetStream(), nullptr);
    EXPECT_EQ(mManager->GetStreamCount(), 0u);
    EXPECT_TRUE(Silent(Pull(100)));
    // Nothing is left to reach.
    once->Kill();
    once->Pause(true);
}

TEST_F(SoundTest, AChainedSoundLetGoOfWhilePlayingPlaysOnFromItsOwnSamples) {
    boost::shared_ptr<TSound> first = Load("audio/b44s.ogg", 1001);
    boost::shared_ptr<TSound> next = Load("audio/a44s.ogg", 1001);
    TRecordingCallBack callback;
    boost::shared_ptr<TSoundInstance> instance = first->Play(false);
    instance->SetCompleteAction(&callback, next);
    Pull(Frames(first));
    mManager->HandleNotifications();
    ASSERT_EQ(instance->GetSound(), next);
    // Forgets the notice of the first sound's end, so the empty check below speaks only for the
    // end of next.
    callback.mCalls.clear();

    int frames = Frames(next);
    // Worked out before the reset, because Expected reads the samples through the sound.
    TSamples expected = Expected(next, 0, frames);
    TSamples start = Pull(1000);
    // The instance is in no sound's set, so nothing stops it when its sound goes.
    boost::weak_ptr<TSoundData> data = next->GetData();
    next.reset();
    // The TSoundData is gone while about 3410 frames are still to be played, so the stream must
    // hold on to the samples themselves.
    ASSERT_TRUE(data.expired());
    TSamples rest = Pull(frames - 1000);
    // Joins the parts from before and after the release, so one comparison also covers the seam at
    // frame 1000.
    start.insert(start.end(), rest.begin(), rest.end());
    EXPECT_TRUE(SameSamples(start, expected));

    // Its end reaches no one: the sound it would report to is gone.
    mManager->HandleNotifications();
    EXPECT_TRUE(callback.mCalls.empty());
    EXPECT_EQ(instance->GetStream(), nullptr);
    EXPECT_EQ(mManager->GetStreamCount(), 0u);
    EXPECT_EQ(mOutput->mMixer->GetVoiceCount(), 0u);
}

}  // namespace
