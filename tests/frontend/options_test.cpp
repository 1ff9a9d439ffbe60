// The options dialog as its demo script makes it, on the front door's test bed: the sliders
// and boxes filled from the current player's preferences, slider moves on the real sound
// manager, and the volumes stored only when the dialog keeps them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/prefs.h"
#include "frontend/menu_fixture.h"
#include "frontend/options_window.h"
#include "sound/sound_manager.h"
#include "ui/message.h"
#include "ui/slider.h"
#include "ui/window_manager.h"

namespace {

// Each test sets up players, opens the dialog by a script and compares the places a level can be:
// on a slider, in the sound manager and in the preferences. A level runs from 0 to 1 on the slider
// and in the sound manager but is stored per player in whole thousandths, so a stored 200 shows as
// 0.2. A slider move reaches the dialog as a message that changes the sound manager, and the
// preferences follow when the dialog is closed with "done". Helpers look the controls up by name
// inside the open dialog.
class OptionsTest : public qztest::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        TSlider::Register();
    }
    // The checks are EXPECTs because a failing ASSERT returns without a value, which a function
    // returning a pointer cannot do. Callers therefore assert on the result before they use it.
    TOptions* OpenOptions() {
        TWindow* modal = Open("DoModal('scripts/options.lua')");
        EXPECT_EQ(TopName(), "scripts/options.lua");
        TOptions* dialog = TWindow::GetCast<TOptions>(Find(modal, "options"));
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    static TSlider* SliderOf(TWindow* dialog, char const* name) {
        TSlider* slider = TWindow::GetCast<TSlider>(Find(dialog, name));
        EXPECT_NE(slider, nullptr) << name;
        return slider;
    }
    // A missing box reads as off, so only a check for "on" also proves that the box is there.
    static bool IsOn(TWindow* dialog, char const* name) {
        TButton* button = TWindow::GetCast<TButton>(Find(dialog, name));
        return button && button->IsOn();
    }
};

TEST_F(OptionsTest, TheDialogOpensWithThePlayersSettings) {
    struct Case {
        char const* what;
        int stored[4];  // effects, music, ambience, muted; -1: not stored
        float shown[3];
    } const cases[] = {
        {"a new player", {-1, -1, -1, -1}, {0.75f, 0.75f, 0.5f}},
        {"stored levels, muted", {200, 1000, 0, 1}, {0.2f, 1.0f, 0.0f}},
        {"muted other than 1", {-1, 90, -1, 2}, {0.75f, 0.09f, 0.5f}},
    };
    char const* const keys[] = {"soundlevel", "musiclevel", "environmentlevel", "soundoff"};
    char const* const sliders[] = {"sfxlevelslider", "musiclevelslider",
                                   "environmentlevelslider"};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // The players are made anew for each case: the third case expects the default effects
        // level of 0.75 although the second one stored 200.
        TSettings* settings = Players({"Quince", "Basil"});
        settings->SetCurrentUser(1, true);
        for (int i = 0; i < 4; ++i) {
            // A stored 0 is a real level, silence, and must be written; only -1 leaves the key out
            // so that the default shows.
            if (c.stored[i] >= 0) {
                settings->mPrefs->SetInt(keys[i], c.stored[i], 1, false);
            }
        }
        // Another player's levels do not show.
        settings->mPrefs->SetInt("musiclevel", 333, 0, false);
        Sound()->SetVolume(1.0f);
        // The odd level matches none of the cases, so a slider that announced its filling would be
        // seen as a changed music volume.
        Sound()->SetTypeVolume(1001, 0.123f);
        TOptions* dialog = OpenOptions();
        ASSERT_NE(dialog, nullptr);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(SliderOf(dialog, sliders[i])->GetValue(), c.shown[i]) << sliders[i];
        }
        // Only a stored 1 checks the box; the 2 of the last case leaves it off.
        EXPECT_EQ(IsOn(dialog, "mutebox"), c.stored[3] == 1);
        EXPECT_EQ(IsOn(dialog, "fullscreen"), settings->IsFullScreen());
        // Filling the sliders is silent: nothing reached the sound manager.
        EXPECT_FLOAT_EQ(Sound()->GetVolume(1001), 0.123f);
        CloseAll();
    }
}

TEST_F(OptionsTest, AMovedSliderSetsItsSoundsAtOnceAndOnlyDoneKeepsIt) {
    Players({"Quince"});
    Sound()->SetVolume(1.0f);
    // All four types start at 0.6, which no case below sets, so each expected volume can only come
    // from its slider's move.
    for (int type : {0, 1000, 1001, 1002}) {
        Sound()->SetTypeVolume(type, 0.6f);
    }
    TSettings::GetInstance()->mPrefs->SetInt("musiclevel", 600, 0, true);
    TOptions* dialog = OpenOptions();
    ASSERT_NE(dialog, nullptr);
    struct Case {
        char const* slider;
        float value;
        std::vector<int> types;
    } const cases[] = {
        {"sfxlevelslider", 0.25f, {1000, 0}},
        {"musiclevelslider", 0.3337f, {1001}},
        {"environmentlevelslider", 0.9f, {1002}},
    };
    for (Case const& c : cases) {
        SliderOf(dialog, c.slider)->SetValue(c.value, false);
        // The move waits in the message queue, so the volume is read only after the queue has been
        // dispatched.
        Windows()->DispatchMessages();
        for (int type : c.types) {
            EXPECT_FLOAT_EQ(Sound()->GetVolume(type), c.value) << c.slider << " type " << type;
        }
    }
    // The ambience slider moved after the music slider and must have left the music level alone.
    EXPECT_FLOAT_EQ(Sound()->GetVolume(1001), 0.3337f);
    // Not stored yet: a restart would find the old level.
    EXPECT_EQ(OnDisk("musiclevel", 0), std::to_string(600));

    Press("done");
    EXPECT_EQ(TopName(), "rootscreen");
    // The restart comes first, so that this and the next two reads see what was written to disk
    // and not values left in memory.
    EXPECT_EQ(Restart()->mPrefs->GetInt("soundlevel", 0, 0), 250);
    // The level is cut to whole thousandths, not rounded: 0.3337 gives 333.7 and is stored as 333.
    EXPECT_EQ(TSettings::GetInstance()->mPrefs->GetInt("musiclevel", 0, 0), 333);
    EXPECT_EQ(TSettings::GetInstance()->mPrefs->GetInt("environmentlevel", 0, 0), 900);

    // The dialog is gone: its global does nothing, and the stored levels stay.
    TSettings::GetInstance()->SetCurrentUser(0, true);
    // 100 differs from the 333 the dialog saved, so a global still acting for the closed dialog
    // would show.
    TSettings::GetInstance()->mPrefs->SetInt("musiclevel", 100, 0, true);
    Lua("SaveVolumes()");
    EXPECT_EQ(TSettings::GetInstance()->mPrefs->GetInt("musiclevel", 0, 0), 100);
}

TEST_F(OptionsTest, OnlyTheThreeSlidersMessagesAreHandled) {
    Players({"Quince"});
    TOptions* dialog = OpenOptions();
    ASSERT_NE(dialog, nullptr);
    for (char const* name : {"sfxlevelslider", "musiclevelslider", "environmentlevelslider"}) {
        TMessage moved(TMessage::kSliderValChanged, name, dialog);
        EXPECT_TRUE(dialog->OnMessage(&moved)) << name;
    }
    // Both the name and the kind of a message must fit: here the kind is right and the name
    // unknown, below it is the other way round.
    TMessage other(TMessage::kSliderValChanged, "brightnessslider", dialog);
    EXPECT_FALSE(dialog->OnMessage(&other));
    TMessage released(TMessage::kSliderMouseUp, "musiclevelslider", dialog);
    EXPECT_FALSE(dialog->OnMessage(&released));

    // Without its children the dialog fills, answers and saves nothing.
    CloseAll();
    mPlatform.WriteAsset("scripts/bare.lua", "MakeDialog({ name = 'bare', "
                                             "OptionsWindow({ name = 'bareoptions' }) })");
    // The new script is written while the test bed is already running, so the files are scanned
    // again before it is opened.
    mPlatform.Rescan();
    Open("DoModal('scripts/bare.lua')");
    TWindow* modal = Windows()->GetTopModalWindow();
    // The sound manager's 0.4 differs from the 600 stored below, so a save that took its level
    // from there would leave 400 on disk.
    Sound()->SetTypeVolume(1001, 0.4f);
    TOptions* bare = TWindow::GetCast<TOptions>(Find(modal, "bareoptions"));
    ASSERT_NE(bare, nullptr);
    TMessage moved(TMessage::kSliderValChanged, "musiclevelslider", bare);
    // The same message was answered with true by the full dialog; without a slider of that name it
    // is refused.
    EXPECT_FALSE(bare->OnMessage(&moved));
    TSettings::GetInstance()->mPrefs->SetInt("musiclevel", 600, 0, true);
    Lua("SaveVolumes()");
    EXPECT_EQ(OnDisk("musiclevel", 0), std::to_string(600));
}

TEST_F(OptionsTest, TheMuteBoxSwitchesThroughTheProfile) {
    TSettings* settings = Players({"Quince"});
    TOptions* dialog = OpenOptions();
    ASSERT_NE(dialog, nullptr);
    Click(Find(dialog, "mutebox"));
    EXPECT_TRUE(IsOn(dialog, "mutebox"));
    EXPECT_EQ(settings->mPrefs->GetInt("soundoff", 0, 0), 1);
    EXPECT_FLOAT_EQ(Sound()->GetVolume(-1), 0.0f);
    Click(Find(dialog, "mutebox"));
    EXPECT_FALSE(IsOn(dialog, "mutebox"));
    // The fallback is the opposite of the expected value here and in the read after the first
    // click, so a missing key fails the check.
    EXPECT_EQ(settings->mPrefs->GetInt("soundoff", 1, 0), 0);
    // Escape closes as "done" does.
    Send(TEvent::kChar, TEvent::kEscape);
    Windows()->DispatchMessages();
    Send(TEvent::kIdle);
    EXPECT_EQ(TopName(), "rootscreen");
}

}  // namespace
