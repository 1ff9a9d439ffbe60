// The menus' music on the real sound manager (SDL's dummy audio): the demo's menu loop and a
// second real Ogg file, through the one shared handle.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "frontend/main_menu_music.h"
#include "frontend_fixture.h"
#include "sound/sound.h"
#include "sound/sound_stream.h"
#include "support/test_support.h"

namespace {

using qztest::FrontEndTest;

// Drives the menu music through its Lua calls and checks which track the shared handle holds
// afterwards and whether the track before it lost its stream. SetUp writes the same Ogg bytes
// under two menu track names and one movie name, so tests tell tracks apart by name and by sound
// instance, not by content. After a Lua call a test asks Playing for the current instance and
// keeps it, to compare with the instance found after the next call.
class MainMenuMusicTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        std::string loop = qztest::ReadWholeFile(std::string(QZ_SOURCE_DIR) +
                                                 "/assets/audio/music/mainmenumusic.ogg");
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on an empty
        // loop.
        ASSERT_FALSE(loop.empty());
        mPlatform.WriteAsset(TMainMenuMusic::kMainMenuMusic, loop);
        mPlatform.WriteAsset(TMainMenuMusic::kMultiplayerMusic, loop);
        mPlatform.WriteAsset("audio/movies/intro.ogg", loop);
    }
    void TearDown() override {
        // The handle is static and would outlive the test, so the music is stopped before the base
        // fixture goes down.
        TMainMenuMusic::StopMainMenuMusic();
        FrontEndTest::TearDown();
    }

    // The one instance of the music held, which must be playing, looping, as music.
    static boost::shared_ptr<TSoundInstance> Playing(char const* name) {
        boost::shared_ptr<TSound> music = TMainMenuMusic::mMusic;
        if (!music) {
            // The function returns a value, which rules out the ASSERT macros; it records the
            // failure and returns null, and callers that need the instance assert on it.
            ADD_FAILURE() << "no music held";
            return nullptr;
        }
        EXPECT_EQ(S(music->GetName()), name);
        std::set<boost::shared_ptr<TSoundInstance>> const& instances =
            music->GetData()->mInstances;
        EXPECT_EQ(instances.size(), 1u);
        // The size check above does not stop the function, so an empty set has to leave here
        // before begin() is dereferenced.
        if (instances.empty()) {
            return nullptr;
        }
        boost::shared_ptr<TSoundInstance> instance = *instances.begin();
        TSoundStream* stream = instance->GetStream();
        EXPECT_TRUE(stream && stream->IsLooping());
        EXPECT_TRUE(stream && stream->GetType() == TMainMenuMusic::kMusicType);
        return instance;
    }
};

TEST_F(MainMenuMusicTest, TheMenuLoopIsNotRestartedButMultiplayerMusicStartsAfresh) {
    Lua("PlayMainMenuMusic()");
    boost::shared_ptr<TSoundInstance> first = Playing(TMainMenuMusic::kMainMenuMusic);
    ASSERT_TRUE(first);
    EXPECT_EQ(Sound()->GetStreamCount(), 1u);

    Lua("PlayMainMenuMusic()");
    // The same instance as before shows that the second call left the playing loop alone.
    EXPECT_EQ(Playing(TMainMenuMusic::kMainMenuMusic), first);

    Lua("EnterMultiplayerMusic(false)");
    boost::shared_ptr<TSoundInstance> again = Playing(TMainMenuMusic::kMainMenuMusic);
    // The test still owns the first instance, so a new one cannot reuse its address and the
    // comparison is reliable. The old instance has lost its stream although the track name is the
    // same.
    EXPECT_NE(again, first);
    EXPECT_FALSE(first->GetStream());

    Lua("EnterMultiplayerMusic(true)");
    Playing(TMainMenuMusic::kMultiplayerMusic);
    EXPECT_FALSE(again->GetStream());
    EXPECT_EQ(Sound()->GetStreamCount(), 1u);

    Lua("StopMainMenuMusic()");
    EXPECT_FALSE(TMainMenuMusic::mMusic);
    Lua("StopMainMenuMusic()");
    EXPECT_FALSE(TMainMenuMusic::mMusic);
}

TEST_F(MainMenuMusicTest, AMovieSoundThatDoesNotLoadKeepsOrStartsTheMenuMusic) {
    testing::internal::CaptureStderr();
    Lua("PlayMovieMusic('audio/movies/missing.ogg')");
    testing::internal::GetCapturedStderr();
    // With nothing playing, the failed movie sound falls back to the menu loop.
    boost::shared_ptr<TSoundInstance> menu = Playing(TMainMenuMusic::kMainMenuMusic);
    ASSERT_TRUE(menu);

    Lua("PlayMovieMusic('audio/movies/intro.ogg')");
    boost::shared_ptr<TSoundInstance> movie = Playing("audio/movies/intro.ogg");
    EXPECT_FALSE(menu->GetStream());

    testing::internal::CaptureStderr();
    Lua("PlayMovieMusic('audio/movies/missing.ogg')");
    testing::internal::GetCapturedStderr();
    // With a movie track already playing, the same failure changes nothing: the very same instance
    // goes on.
    EXPECT_EQ(Playing("audio/movies/intro.ogg"), movie);

    Lua("PlayMainMenuMusic()");
    Playing(TMainMenuMusic::kMainMenuMusic);
    EXPECT_FALSE(movie->GetStream());
}

TEST_F(MainMenuMusicTest, AMissingMenuLoopLeavesNoMusic) {
    Lua("EnterMultiplayerMusic(true)");
    ASSERT_TRUE(Playing(TMainMenuMusic::kMultiplayerMusic));
    // The file goes only after the multiplayer track is playing. Unlike a failed movie sound, a
    // failed menu loop also ends the track before it, leaving an empty handle and no streams.
    std::filesystem::remove(mPlatform.AssetPath(TMainMenuMusic::kMainMenuMusic));
    qztest::TTestPlatform::Rescan();
    testing::internal::CaptureStderr();
    Lua("PlayMainMenuMusic()");
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(TMainMenuMusic::mMusic);
    EXPECT_EQ(Sound()->GetStreamCount(), 0u);
}

}  // namespace
