// Sound assets on a running platform: names, types, the cache, and playing without a usable
// sound manager.
#include "files/asset_manager.h"
#include "sound_fixture.h"

namespace {

// Loads sounds through the fixture's Load or TSound::Get and looks them up again in the asset
// manager by a key made of cut name, the digit 1 and sound type. The checks follow an entry while
// shared pointers hold its sound, after the last one lets go, and after loads that fail. The last
// test starts its platforms by hand, first with no manager and then with one that is not yet
// initialized.
boost::shared_ptr<TAsset> Cached(char const* key) {
    return TAssetManager::GetInstance()->GetAsset(key);
}

TEST_F(SoundTest, NamesSetTheTypeAndTheCacheKey) {
    struct Case {
        char const* name;
        int type;
        char const* cutName;
        int soundType;
    };
    // A group in the name beats the requested type: group=7 turns 1000 into 7 and its number stops
    // at the semicolon, while an empty group= gives 0. Without a group, as with slow, the
    // requested type stays.
    Case const cases[] = {
        {"audio/sfx/turbulence.ogg?group=1002", 1000, "audio/sfx/turbulence.ogg", 1002},
        {"audio/a44s.ogg?slow", 1001, "audio/a44s.ogg", 1001},
        {"audio/a44s.ogg?group=", 1000, "audio/a44s.ogg", 0},
        {"audio/a44s.ogg?alpha,group=7;rest", 1000, "audio/a44s.ogg", 7},
        {"AUDIO/A44S.OGG", 1000, "AUDIO/A44S.OGG", 1000},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        boost::shared_ptr<TSound> sound = Load(c.name, c.type);
        ASSERT_TRUE(sound);
        EXPECT_STREQ(sound->GetName().c_str(), c.cutName);
        EXPECT_EQ(sound->GetData()->mType, c.soundType);
        str key = str::getFormatted("%s;1;%d", c.cutName, c.soundType);
        EXPECT_EQ(Cached(key.c_str()), sound);
        EXPECT_GT(sound->GetData()->mLength, 0);
    }
}

TEST_F(SoundTest, OneSoundPerNameAndTypeWhileHeld) {
    boost::shared_ptr<TSound> effect = Load("audio/a44s.ogg");
    // group=1000 overrides the requested 1001, so both loads meet at the key
    // audio/a44s.ogg;1;1000.
    boost::shared_ptr<TSound> again = Load("audio/a44s.ogg?group=1000", 1001);
    EXPECT_EQ(again, effect);
    boost::shared_ptr<TSound> music = Load("audio/a44s.ogg", 1001);
    EXPECT_NE(music, effect);
    EXPECT_NE(music->GetData()->mSamples.get(), effect->GetData()->mSamples.get());

    boost::weak_ptr<TSound> old = effect;
    effect.reset();
    // again points to the same object as effect, so both must let go before it can expire.
    again.reset();
    EXPECT_TRUE(old.expired());
    EXPECT_FALSE(Cached("audio/a44s.ogg;1;1000"));
    boost::shared_ptr<TSound> fresh = Load("audio/a44s.ogg");
    EXPECT_EQ(Cached("audio/a44s.ogg;1;1000"), fresh);
}

TEST_F(SoundTest, ASoundIsAnAssetOfItsOwnClass) {
    boost::shared_ptr<TAsset> asset = Load("audio/b44s.ogg");
    EXPECT_STREQ(asset->GetTypeName(), "TSound");
    EXPECT_TRUE(asset->IsKindOf(TSound::ClassId()));
    EXPECT_TRUE(asset->IsKindOf(TAsset::ClassId()));
    EXPECT_NE(TSound::ClassId(), TAsset::ClassId());
    EXPECT_EQ(TAsset::GetCast<TSound>(asset), asset);
    EXPECT_FALSE(TAsset::GetCast<TSound>(boost::shared_ptr<TAsset>(new TAsset())));
}

TEST_F(SoundTest, NamesThatAreNoSoundLeaveNothingCached) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TSound::Get("audio/a44s.wav", true, 1000));
    // A name without .ogg fails silently, unlike the missing .ogg file below, which is logged.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(Cached("audio/a44s.wav;1;1000"));

    testing::internal::CaptureStderr();
    EXPECT_FALSE(TSound::Get("audio/none.ogg", true, 1000));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "OGG file not found: audio/none.ogg\n");
    EXPECT_FALSE(Cached("audio/none.ogg;1;1000"));
}

class SoundWithoutManagerTest : public SoundTest {
protected:
    // Keeps the fixture from starting its usual initialized platform, so the test can choose the
    // manager and the moment of InitSound.
    void SetUp() override {}
};

TEST_F(SoundWithoutManagerTest, PlayNeedsAnInitializedManager) {
    StartPlatform(nullptr, false);
    boost::shared_ptr<TSound> sound = Load("audio/b44s.ogg");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(sound->Play(false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "TSound error: No Sound Manager\n");
    EXPECT_FALSE(sound->Pause(true));

    // Before Init no stream can start, and the attempt leaves nothing behind.
    TearDown();
    StartPlatform(new TSoundManager(mOutput = new TRecordingSoundOutput), false);
    sound = Load("audio/b44s.ogg");
    EXPECT_FALSE(sound->Play(false));
    EXPECT_EQ(mManager->GetStreamCount(), 0u);
    EXPECT_FALSE(sound->Kill());
    // The sound loaded before InitSound plays afterwards without being loaded again.
    ASSERT_TRUE(mPlatform->InitSound());
    EXPECT_TRUE(sound->Play(false));
    EXPECT_EQ(mManager->GetStreamCount(), 1u);
}

}  // namespace
