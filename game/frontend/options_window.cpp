/*
 * Ties sliders, stored preferences and sound types together through the table kVolumes, which each
 * step walks. PostChildrenInit reads the preferences into the sliders, OnMessage passes a moved
 * slider's value to the sound manager, and SaveVolumes writes the sliders back. Moving a slider
 * therefore changes no preference until the script calls SaveVolumes.
 */
#include "frontend/options_window.h"

#include "files/prefs.h"
#include "frontend/lua_functions.h"
#include "platform/platform.h"
#include "profile/settings.h"
#include "sound/sound_manager.h"
#include "ui/button.h"
#include "ui/message.h"
#include "ui/slider.h"

namespace {

// A slider, the preference it shows and the sound types it drives (-1: none).
struct TVolume {
    char const* slider;
    char const* key;
    // In thousandths of the slider's value, like the stored preference: 750 stands for 0.75.
    int defaultValue;
    // The filler is -1 because 0 is itself a type in use; OnMessage skips negative entries.
    int types[2];
};

TVolume const kVolumes[] = {
    {"sfxlevelslider", "soundlevel", 750, {1000, 0}},
    {"musiclevelslider", "musiclevel", 750, {1001, -1}},
    {"environmentlevelslider", "environmentlevel", 500, {1002, -1}},
};

TPrefs* Prefs() {
    TSettings* settings = TSettings::GetInstance();
    return settings ? settings->mPrefs : nullptr;
}

int Player() {
    TSettings* settings = TSettings::GetInstance();
    return settings ? settings->GetCurrentUser() : -1;
}

void SwitchOn(TWindow* window, bool on) {
    if (TButton* button = TWindow::GetCast<TButton>(window)) {
        button->SetOn(on);
    }
}

}  // namespace

TWindow* TOptionsDynamicCreate() { return new TOptions(); }

int TOptions::ClassId() {
    static int const sId = qzNewWindowClassId(&TOptionsDynamicCreate);
    return sId;
}

TOptions::TOptions() {
    if (lua_State* L = WindowScriptState()) {
        lua_pushdirectclosure(L, this, &TOptions::SaveVolumes);
        SetLuaGlobal(L, "SaveVolumes");
    }
}

void TOptions::PostChildrenInit(TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    TSettings* settings = TSettings::GetInstance();
    TPrefs* prefs = Prefs();
    if (!settings || !prefs) {
        return;
    }
    int player = Player();
    SwitchOn(GetChildWindow("fullscreen", -1), settings->IsFullScreen());
    SwitchOn(GetChildWindow("mutebox", -1), prefs->GetInt("soundoff", 0, player) == 1);
    for (TVolume const& volume : kVolumes) {
        if (TSlider* slider = GetCast<TSlider>(GetChildWindow(volume.slider, -1))) {
            // The divisor must be a float: in whole numbers 750 / 1000 would put the slider at 0.
            slider->SetValue(prefs->GetInt(volume.key, volume.defaultValue, player) / 1000.0f,
                             true);
        }
    }
}

bool TOptions::OnMessage(TMessage* message) {
    if (message && message->mType == TMessage::kSliderValChanged) {
        for (TVolume const& volume : kVolumes) {
            if (message->mName != volume.slider) {
                continue;
            }
            TSlider* slider = GetCast<TSlider>(GetChildWindow(volume.slider, -1));
            if (!slider) {
                // Without its slider the message is not handled here and goes on to the base
                // class.
                break;
            }
            TPlatform* platform = TPlatform::GetInstance();
            if (TSoundManager* sound = platform ? platform->GetSoundManager() : nullptr) {
                for (int type : volume.types) {
                    if (type >= 0) {
                        sound->SetTypeVolume(type, slider->GetValue());
                    }
                }
            }
            // The message counts as handled even when there is no sound manager to tell.
            return true;
        }
    }
    return TWindow::OnMessage(message);
}

void TOptions::SaveVolumes() {
    TPrefs* prefs = Prefs();
    if (!prefs) {
        return;
    }
    int player = Player();
    for (TVolume const& volume : kVolumes) {
        if (TSlider* slider = GetCast<TSlider>(GetChildWindow(volume.slider, -1))) {
            // The cast drops the fraction, so a slider at 0.7506 is stored as 750 and comes back
            // as 0.75.
            prefs->SetInt(volume.key, int(slider->GetValue() * 1000), player, true);
        }
    }
}
