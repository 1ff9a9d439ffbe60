/*
 * Fills the level intro card, closes it when play may begin, and draws its picture. Offline the
 * button closes the card at once. Online the local press and the partner's each set a flag, a
 * waiting card resends its command from a timer, and both flags must be set before it closes.
 * Closing hands the panel to a slide task run by the top modal window. The picture goes into one
 * of three holders chosen from its name.
 */
#include "play/level_intro.h"

#include <string>

#include "base/debug.h"
#include "frontend/ui_utilities.h"
#include "graphics/animated_sprite.h"
#include "graphics/animated_texture.h"
#include "graphics/draw_spec.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "multiplayer/chat_window.h"
#include "multiplayer/multiplayer.h"
#include "people/customer_animations.h"
#include "platform/platform.h"
#include "play/window_slide.h"
#include "profile/settings.h"
#include "files/string_table.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/text.h"
#include "ui/window_manager.h"

namespace {

// Gives an empty string when there is no platform or string table, so callers need no check of
// their own.
str Lookup(char const* key, str argument = str("")) {
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    return table ? table->GetString(key, argument, "", "", "", "") : str("");
}

void Hide(TWindow* card, char const* name) {
    TWindow* window = card->GetChildWindow(name, -1);
    if (window) {
        window->SetFlags(window->GetFlags() & ~TWindow::kWindowEnabled);
    }
}

TText* TextChild(TWindow* card, char const* name) {
    return TWindow::GetCast<TText>(card->GetChildWindow(name, -1));
}

}  // namespace

char const* const TLevelIntro::kLetsPlayCommand = "@LEVELINTRODONE";

TWindow* TLevelIntroDynamicCreate() { return new TLevelIntro(); }

int TLevelIntro::ClassId() {
    static int const sId = qzNewWindowClassId(&TLevelIntroDynamicCreate);
    return sId;
}

// Starts from the card as the script laid it out and removes what does not apply. Nothing here
// turns a window back on, so one card suits one kind of level.
void TLevelIntro::SetupText(int mode, bool tutorial, str introText, int localPlayer,
                            int tableType) {
    if (gSettings && gSettings->MultiPlayerGame(true)) {
        for (char const* name : {"careerintro", "goal", "expert", "tutoriallevel"}) {
            Hide(this, name);
        }
        TText* shift = TextChild(this, "endlessshiftintro");
        if (!shift) {
            return;
        }
        // Used by the assigned-table texts alone: with localPlayer 1, tableType 1 and no team
        // mode, the card shows "mpintro_showdown_assigned" with the "mpintro_player2_color" text
        // as its argument.
        str colour = Lookup(localPlayer == 0 ? "mpintro_player1_color" : "mpintro_player2_color");
        bool team = gSettings->GetMultiplayerModeInt() == 0;
        if (tutorial) {
            shift->SetText(Lookup("mptutorial_intro"));
        } else if (tableType == 0) {
            shift->SetText(Lookup(team ? "mpintro_team_open" : "mpintro_showdown_open"));
        } else {
            shift->SetText(
                Lookup(team ? "mpintro_team_assigned" : "mpintro_showdown_assigned", colour));
        }
        return;
    }
    if (mode == 0) {
        Hide(this, "endlessshiftintro");
        if (TText* career = TextChild(this, "careerintro")) {
            career->SetText(introText);
        }
        // The tutorial text takes the place of "goal" and "expert", so one or the other is hidden.
        if (tutorial) {
            Hide(this, "goal");
            Hide(this, "expert");
        } else {
            Hide(this, "tutoriallevel");
        }
    } else if (mode == 1) {
        for (char const* name : {"careerintro", "goal", "expert", "tutoriallevel"}) {
            Hide(this, name);
        }
        TText* shift = TextChild(this, "endlessshiftintro");
        if (shift && tutorial) {
            shift->SetText(Lookup("endlessshifttutorial"));
        }
    }
}

void TLevelIntro::SetDoodle(str name) {
    if (TLevelIntroDoodle* doodle =
            TWindow::GetCast<TLevelIntroDoodle>(GetChildWindow("doodle", -1))) {
        doodle->SetDoodle(name);
    }
}

// A press that arrives while the card is already closing is left unhandled, so it cannot start a
// second slide.
bool TLevelIntro::OnMessage(TMessage* message) {
    if (mClosing || message->mType != TMessage::kButtonPress || message->mName != "letsplay") {
        return false;
    }
    if (gSettings && gSettings->MultiPlayerGame(false)) {
        // Online the card closes once both players pressed their buttons.
        mLocalDone = true;
        // A partner that pressed first is waiting for this command, so it goes out before the card
        // closes. Otherwise the timer started below does the sending, through OnTaskAnimate.
        if (mPeerDone) {
            SendLetsPlay();
            CloseWindow();
        } else {
            StartWindowAnimation(int(kRepeatMs), true, true, false);
            UIUtilities::EnableWindow("mpiamwaiting", true);
        }
    } else {
        CloseWindow();
    }
    UIUtilities::EnableWindow("letsplay", false);
    return true;
}

bool TLevelIntro::OnTaskAnimate() {
    SendLetsPlay();
    return true;
}

// Completes the handshake from the other side. Say A presses first and B second: B has mPeerDone
// from A's repeats, so its press sends and closes; A then gets B's command with mLocalDone set,
// and closes too. Repeats that arrive before the local press just set the same flag again.
void TLevelIntro::ReceivedLetsPlay() {
    mPeerDone = true;
    if (mLocalDone) {
        SendLetsPlay();
        CloseWindow();
    } else {
        UIUtilities::EnableWindow("mpyouarewaiting", true);
    }
}

void TLevelIntro::SendLetsPlay() {
    TMultiplayer* multiplayer = TMultiplayer::GetInstance();
    if (multiplayer && multiplayer->GetMPGame()) {
        multiplayer->GetMPGame()->SendGameMessage(kLetsPlayCommand);
    }
}

// mClosing is set before the slide begins, because the card still exists and can get button
// messages while its panel moves.
void TLevelIntro::CloseWindow() {
    TChatWindow::ReleaseChatWindow();
    mClosing = true;
    TWindow* panel = GetChildWindow("introbackground", -1);
    TWindowManager* manager = TWindowManager::GetInstance();
    TModalWindow* top =
        manager ? TWindow::GetCast<TModalWindow>(manager->GetTopModalWindow()) : nullptr;
    // The slide needs a panel apart from the card itself and a modal window to run its task.
    if (!panel || panel == this || !top) {
        WriteDbg("The level intro has no panel \"introbackground\" to slide out");
        return;
    }
    top->AdoptTask(new TWindowSlide(panel, -1, "letsplay"));
}

TWindow* TLevelIntroDoodleDynamicCreate() { return new TLevelIntroDoodle(); }

int TLevelIntroDoodle::ClassId() {
    static int const sId = qzNewWindowClassId(&TLevelIntroDoodleDynamicCreate);
    return sId;
}

TLevelIntroDoodle::~TLevelIntroDoodle() {
    mPicture.reset();
    mSprite.reset();
    mCustomer.reset();
}

// An empty name leaves the current picture alone. A name containing ".xml" means an animation;
// others are loaded as a still texture.
void TLevelIntroDoodle::SetDoodle(str name) {
    if (!name.length()) {
        return;
    }
    std::string text = name.c_str();
    if (text.find(".xml") == std::string::npos) {
        mPicture = TTexture::Get(name, 0);
        if (!mPicture) {
            WriteDbg("No doodle picture \"%s\"", name.c_str());
        }
        return;
    }
    // Swaps the last four characters, so "customers/a.xml" becomes "customers/a.anm"; the
    // extension must therefore stand at the end of the name.
    text = text.substr(0, text.size() >= 4 ? text.size() - 4 : 0) + ".anm";
    if (text.find("customers/") != std::string::npos) {
        mCustomer = CreateCustomerDoodle(text.c_str());
        if (!mCustomer || !mCustomer->GetAnimatedTexture()) {
            WriteDbg("No doodle animation \"%s\"", text.c_str());
            // Dropping the failed figure makes Draw and OnTaskAnimate pass over it.
            mCustomer.reset();
            return;
        }
        // Frames are uploaded outside the drawing pass.
        mCustomer->UploadToVRAM();
        StartWindowAnimation(int(kRepaintMs), true, true, false);
        return;
    }
    mSprite = TAnimatedSprite::Create(0);
    if (!mSprite || !mSprite->Init(text.c_str(), "", "") || !mSprite->GetAnimatedTexture()) {
        WriteDbg("No doodle animation \"%s\"", text.c_str());
    }
    if (mSprite) {
        mSprite->Play("DoAnim");
    }
    StartWindowAnimation(int(kRepaintMs), true, true, false);
}

// Uploads the figure's frame before asking for the repaint, so the drawing that follows finds it
// ready.
bool TLevelIntroDoodle::OnTaskAnimate() {
    if (mCustomer) {
        mCustomer->UploadToVRAM();
    }
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
    return true;
}

// Takes the first holder that is set, in the order picture, customer, sprite. End2d is called just
// where Begin2d succeeded.
void TLevelIntroDoodle::Draw() {
    if (!GetParent()) {
        return;
    }
    TRect rect;
    GetWindowRect(&rect);
    float width = float(rect.right - rect.left);
    TDrawSpec spec(TVec2(width * 0.5f, kDoodleY), 1.0f, 1.0f, 0);
    TRenderer* renderer = TRenderer::GetInstance();
    if (mPicture) {
        if (!renderer->Begin2d()) {
            return;
        }
        unsigned height = mPicture->GetHeight();
        // Shrinks but never enlarges: a height of 250 gives a scale of 0.5, while 100 is drawn as
        // it is.
        if (height > unsigned(kMaxDoodleHeight)) {
            spec.mMatrix.Scale(float(kMaxDoodleHeight) / float(height));
        }
        mPicture->DrawSprite(spec);
        renderer->End2d();
    } else if (mCustomer) {
        if (!renderer->Begin2d()) {
            return;
        }
        DrawCustomerDoodle(*mCustomer, spec);
        renderer->End2d();
    } else if (mSprite && mSprite->GetAnimatedTexture()) {
        if (!renderer->Begin2d()) {
            return;
        }
        // An animation is drawn at its registration point, never scaled.
        TPoint point = mSprite->GetAnimatedTexture()->GetRegistrationPoint();
        TDrawSpec at(TVec2(float(point.x), float(point.y)), 1.0f, 1.0f, 0);
        mSprite->Draw(at, -1);
        renderer->End2d();
    }
}
