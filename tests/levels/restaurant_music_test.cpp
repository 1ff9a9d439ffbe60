// The restaurant's music on the real sound manager, playing into a recording output that the
// test pulls by hand: the intro, then random pieces without a gap, pausing and stopping.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "levels/restaurant_info.h"
#include "levels/restaurant_music.h"
#include "levels/restaurant_settings.h"
#include "platform/config.h"
#include "platform/platform.h"
#include "platform/sdl/platform_data.h"
#include "profile/settings.h"
#include "sound/sound_fixture.h"

namespace {

char const* const kRestaurants = "downloads/_default/restaurants/";

// The tones and info files are made once for all tests, while the platform, the sound manager, the
// settings and the playlist are built anew for each. Time passes only when a test pulls frames
// from the output, and the playlist moves on only when HandleNotifications is called.
class RestaurantMusicTest : public testing::Test {
protected:
    struct TTone {
        std::string name;
        double seconds;
        double frequency;
    };

    static void SetUpTestSuite() {
        sFolder = new qztest::TempDir();
        std::string pre = std::string(kRestaurants) + "prehistoric/";
        std::string med = std::string(kRestaurants) + "medieval/";
        std::string fut = std::string(kRestaurants) + "future/";
        // Lengths and pitches differ, so a wrong piece shows up in the sample comparison. In the
        // music folder of "prehistoric" only a.ogg and b.ogg belong to the playlist;
        // theme_intro.ogg and extra/c.ogg are there to be left out.
        TTone const tones[] = {
            {pre + "audio/intro/music_intro.ogg", 0.04, 330},
            {pre + "audio/music/a.ogg", 0.05, 440},
            {pre + "audio/music/b.ogg", 0.03, 550},
            {pre + "audio/music/theme_intro.ogg", 0.02, 660},
            {pre + "audio/music/extra/c.ogg", 0.02, 770},
            {med + "audio/music/m.ogg", 0.03, 880},
            {fut + "audio/intro/music_intro.ogg", 0.02, 990},
            {"audio/intro/music_intro.ogg", 0.02, 1100},
            {"diner/music/d.ogg", 0.02, 1210},
        };
        for (TTone const& tone : tones) {
            std::string path = sFolder->Join("res/assets/" + tone.name);
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            // MakeTone stands on the left of the &&, so every tone is tried even after one has
            // failed. The other way round the first failure would skip the rest.
            sTonesMade =
                qztest::MakeTone(path, 44100, 1, tone.seconds, tone.frequency) && sTonesMade;
        }
        int id = 0;
        for (char const* name : {"prehistoric", "medieval", "future"}) {
            // The ids are counted up from 1, in the order of the names, so "prehistoric" comes
            // first in the catalogue.
            sFolder->WriteFile("res/assets/" + std::string(kRestaurants) + name + "/info.xml",
                               std::string("<restaurant><file>") + name + "</file><id>" +
                                   std::to_string(++id) + "</id></restaurant>");
        }
    }
    static void TearDownTestSuite() {
        delete sFolder;
        sFolder = nullptr;
    }

    void SetUp() override {
        // A failure here skips the test but still runs TearDown, so the members begin as null and
        // an empty mOldCwd means that there is nothing to go back to.
        ASSERT_TRUE(sTonesMade) << "sox or oggenc failed";
        mOldCwd = std::filesystem::current_path().string();
        // The configuration is static and may hold values from an earlier test.
        TConfig::mConfigMap.clear();
        for (char const* folder : {"user", "common", "desktop"}) {
            std::filesystem::create_directories(mRoot.Join(folder));
        }
        TPlatformFolders folders;
        folders.mResource = sFolder->Join("res");
        folders.mUser = mRoot.Join("user");
        folders.mCommon = mRoot.Join("common");
        folders.mDesktop = mRoot.Join("desktop");
        TPlatformData* data = new TPlatformData(folders, &mTimer);
        // The test keeps plain pointers to the manager and the output for its own use but doesn't
        // own them; TearDown deletes only the platform.
        data->mSoundManager = mManager = new TSoundManager(mOutput = new TRecordingSoundOutput);
        mPlatform = new TPlatform(data);
        ASSERT_TRUE(mPlatform->InitSound());
        // The music's choices come from the platform's generator: a fixed seed makes them
        // the same on every run.
        data->mRandom.Seed(20260101);
        TPlatform::SetConfig(TPlatform::kEncryptionKey, "Qz0Prefs9Key");
        TSettings::CreateSettings();
        TRestaurantInfo::GetInstance();
        gSettings->SetCurrentRestaurantByName("prehistoric");
        // Initialize is left to each test, so a test can choose another restaurant first.
        mMusic = new TRestaurantMusic();
    }

    void TearDown() override {
        // The playlist goes first, while the sound manager it plays on still exists, and the
        // platform goes last. The pointer may be null here, when a test has deleted the playlist
        // itself.
        delete mMusic;
        TRestaurantSettings::Release();
        TRestaurantInfo::Release();
        TSettings::DeleteSettings();
        delete mPlatform;
        if (!mOldCwd.empty() && chdir(mOldCwd.c_str()) != 0) {
            ADD_FAILURE() << "cannot return to " << mOldCwd;
        }
        // These folders are static too and would otherwise still point into this test's temporary
        // directory.
        TFile::mUserDir = "";
        TFile::mCommonDir = "";
        TFile::mDesktopDir = "";
        TConfig::mConfigMap.clear();
    }

    static boost::shared_ptr<TSound> Sound(std::string const& name) {
        boost::shared_ptr<TSound> sound = TSound::Get(name.c_str(), false, 1001);
        EXPECT_TRUE(sound) << name;
        return sound;
    }
    // mLength counts bytes, and a frame has two bytes for each channel, so 3528 bytes of mono
    // sound are 1764 frames.
    static int Frames(boost::shared_ptr<TSound> const& sound) {
        TSoundData const& data = *sound->GetData();
        return data.mLength / (2 * data.mChannels);
    }
    // What a mono 44.1 kHz sound at full music volume gives the output from a frame on.
    static TSamples Expected(boost::shared_ptr<TSound> const& sound, int from, int frames) {
        TSoundData const& data = *sound->GetData();
        unsigned char const* pcm = data.mSamples.get();
        // Two values for each frame, left and right. Everything starts at 0, so frames past the
        // end of the sound are expected to be silent.
        TSamples out(static_cast<size_t>(frames) * 2, 0);
        for (int k = 0; k < frames && from + k < Frames(sound); ++k) {
            // The bytes are stored low one first: 0x34 and 0x12 make 0x1234. The cast brings the
            // sign back, so 0xFF and 0xFF make -1.
            int16_t s = static_cast<int16_t>(pcm[2 * (from + k)] | (pcm[2 * (from + k) + 1] << 8));
            out[2 * k] = out[2 * k + 1] = s;
        }
        return out;
    }
    // Gives an empty string when there is no instance or it has no sound.
    std::string Playing() {
        boost::shared_ptr<TSoundInstance> instance = mMusic->GetInstance();
        boost::shared_ptr<TSound> sound = instance ? instance->GetSound() : nullptr;
        return sound ? std::string(sound->GetName().c_str()) : std::string();
    }
    // Plays the current piece to its end, sample for sample, and lets the manager poll.
    std::string PlayThrough() {
        // Name and sound are taken before the pull, because the playlist may have moved on to the
        // next piece afterwards. Something has to be playing, as the instance isn't tested for
        // null.
        std::string name = Playing();
        boost::shared_ptr<TSound> sound = mMusic->GetInstance()->GetSound();
        // Exactly the length of the piece is pulled, so the next call compares from the first
        // frame of the following one. A gap of even one frame would shift the samples and fail
        // there.
        EXPECT_TRUE(SameSamples(mOutput->Pull(Frames(sound)), Expected(sound, 0, Frames(sound))))
            << name;
        mManager->HandleNotifications();
        return name;
    }

    static qztest::TempDir* sFolder;
    // Starts as true, since SetUpTestSuite only ever combines it with further results by &&.
    static bool sTonesMade;

    qztest::TempDir mRoot;
    qztest::ManualTimer mTimer;
    TRecordingSoundOutput* mOutput = nullptr;
    TSoundManager* mManager = nullptr;
    TPlatform* mPlatform = nullptr;
    TRestaurantMusic* mMusic = nullptr;
    std::string mOldCwd;
};

qztest::TempDir* RestaurantMusicTest::sFolder = nullptr;
bool RestaurantMusicTest::sTonesMade = true;

std::string const kPre = std::string(kRestaurants) + "prehistoric/";

// The list is compared in order, so the files have to come sorted by name as well as filtered.
TEST_F(RestaurantMusicTest, ThePiecesAreTheFolderOwnOggFilesButTheIntros) {
    mMusic->Initialize();
    EXPECT_EQ(mMusic->GetPieces(),
              (std::vector<str>{(kPre + "audio/music/a.ogg").c_str(),
                                (kPre + "audio/music/b.ogg").c_str()}));
}

TEST_F(RestaurantMusicTest, TheIntroThenRandomPiecesWithoutAGap) {
    mMusic->Initialize();
    mMusic->StartMusic();
    EXPECT_EQ(PlayThrough(), kPre + "audio/intro/music_intro.ogg");
    std::vector<std::string> order;
    bool repeated = false;
    // 24 rounds over two pieces leave ample room for both to appear and for one to follow itself,
    // and the fixed seed keeps the outcome the same.
    for (int i = 0; i < 24; ++i) {
        std::string piece = PlayThrough();
        ASSERT_TRUE(piece == kPre + "audio/music/a.ogg" || piece == kPre + "audio/music/b.ogg")
            << piece;
        // The last entry is still the previous piece, because the new one is added only on the
        // next line. The test for an empty list comes first, since back() needs an element.
        repeated = repeated || (!order.empty() && order.back() == piece);
        order.push_back(piece);
    }
    EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), 2u);
    EXPECT_TRUE(repeated) << "a piece may follow itself";

    mMusic->StopMusic();
    EXPECT_FALSE(mMusic->GetInstance());
    EXPECT_TRUE(Silent(mOutput->Pull(2000)));
    // The instance is gone as soon as the music stops, but the streams are counted only after the
    // manager has polled once more.
    mManager->HandleNotifications();
    EXPECT_EQ(mManager->GetStreamCount(), 0u);
}

TEST_F(RestaurantMusicTest, PausingRestartsThePieceAndStartingAgainBeginsWithTheIntro) {
    mMusic->Initialize();
    boost::shared_ptr<TSound> intro = Sound(kPre + "audio/intro/music_intro.ogg");
    // Pausing before the start must not keep the music from starting on the next line.
    mMusic->PauseMusic(true);  // nothing plays yet
    mMusic->StartMusic();
    EXPECT_TRUE(SameSamples(mOutput->Pull(600), Expected(intro, 0, 600)));
    mMusic->PauseMusic(true);
    EXPECT_TRUE(Silent(mOutput->Pull(300)));
    mMusic->PauseMusic(false);
    // The comparison begins at frame 0 again and not at 600: going on after a pause plays the
    // piece from its beginning.
    EXPECT_TRUE(SameSamples(mOutput->Pull(600), Expected(intro, 0, 600)));

    // Through to a piece, paused there, and started again: the intro comes first.
    mOutput->Pull(Frames(intro) - 600);
    mManager->HandleNotifications();
    EXPECT_NE(Playing(), kPre + "audio/intro/music_intro.ogg");
    mMusic->PauseMusic(true);
    mMusic->StartMusic();
    EXPECT_EQ(Playing(), kPre + "audio/intro/music_intro.ogg");
    EXPECT_TRUE(SameSamples(mOutput->Pull(600), Expected(intro, 0, 600)));
    mManager->HandleNotifications();
    // The piece that was paused must be gone by now, or there would be a third stream.
    EXPECT_EQ(mManager->GetStreamCount(), 2u);  // the intro and its queued piece
}

TEST_F(RestaurantMusicTest, WithoutAnIntroThePiecesStartAndWithoutPiecesTheIntroPlaysOnce) {
    gSettings->SetCurrentRestaurantByName("medieval");
    // "medieval" has no intro, and whatever is said about that isn't part of this test.
    testing::internal::CaptureStderr();
    mMusic->Initialize();
    mMusic->StartMusic();
    testing::internal::GetCapturedStderr();
    std::string const piece = std::string(kRestaurants) + "medieval/audio/music/m.ogg";
    EXPECT_EQ(PlayThrough(), piece);
    // With a single piece in the folder the playlist has to play it again right away.
    EXPECT_EQ(PlayThrough(), piece);

    // Set up again while a piece plays, the playlist can still stop that piece.
    gSettings->SetCurrentRestaurantByName("future");
    mMusic->Initialize();
    EXPECT_TRUE(mMusic->GetPieces().empty());
    // With no pieces to choose from the answer is null, and callers have to expect it.
    EXPECT_FALSE(mMusic->GetNextMusicPiece());
    mMusic->StartMusic();
    EXPECT_EQ(PlayThrough(), std::string(kRestaurants) + "future/audio/intro/music_intro.ogg");
    // The instance outlives its sound here: the intro has ended, nothing was queued behind it, and
    // so the stream is gone while the instance remains.
    EXPECT_FALSE(mMusic->GetInstance()->GetStream());
    EXPECT_TRUE(Silent(mOutput->Pull(1000)));
}

TEST_F(RestaurantMusicTest, TheOwnDinerPlaysItsChoiceAfterTheIntroAtTheAssetRoot) {
    gSettings->CreateNewUser("Ann");
    gSettings->CreateMyDiner("Mine");
    // A new player brings the profile's volumes; the comparisons want full volume.
    mManager->SetTypeVolume(1001, 1.0f);
    mManager->SetVolume(1.0f);
    // Choice 12 names the folder the pieces are taken from, and "diner/music" holds just d.ogg. It
    // is set before Initialize, which collects the pieces.
    gSettings->SetMyDinerChoice(12, "diner/music", false);
    gSettings->SetCurrentRestaurantByName(TSettings::kMyDinerName);
    mMusic->Initialize();
    mMusic->StartMusic();
    EXPECT_EQ(PlayThrough(), "audio/intro/music_intro.ogg");
    EXPECT_EQ(PlayThrough(), "diner/music/d.ogg");
}

TEST_F(RestaurantMusicTest, DestroyingThePlaylistQueuesNothingMore) {
    mMusic->Initialize();
    mMusic->StartMusic();
    delete mMusic;
    // Set to null so that TearDown doesn't delete the playlist a second time.
    mMusic = nullptr;
    // Four pulls of 4410 frames are 0.4 seconds, far more than the intro and both pieces last
    // together. Whatever was already queued has ended by then, and a playlist that still answered
    // the notifications would have added a new stream.
    for (int i = 0; i < 4; ++i) {
        mOutput->Pull(4410);
        mManager->HandleNotifications();
    }
    EXPECT_EQ(mManager->GetStreamCount(), 0u);
    EXPECT_TRUE(Silent(mOutput->Pull(1000)));
}

}  // namespace
