/*
 * Init keeps only the string-table key; the text itself is looked up anew on each hover, and the
 * card's text window is switched on and off through its enabled flag.
 */
#include "levels/career_choice_button.h"

#include "files/string_table.h"
#include "platform/platform.h"
#include "ui/text.h"
#include "ui/window_style.h"

namespace {

// What the string table answers for a key it lacks; the card shows nothing then.
char const* const kMissingText = "#####";

}  // namespace

char const* const TCareerChoiceButton::kLongDescriptionWindow = "longdescrip";

TWindow* TCareerChoiceButtonDynamicCreate() { return new TCareerChoiceButton(); }

int TCareerChoiceButton::ClassId() {
    static int const sId = qzNewWindowClassId(&TCareerChoiceButtonDynamicCreate);
    return sId;
}

void TCareerChoiceButton::Init(TWindowStyle& style) {
    TTextDropButton::Init(style);
    mLongDescription = style.GetString("longdescrip", "");
}

void TCareerChoiceButton::StateUpdate(EMouseState newState, EMouseState oldState) {
    // Any other state leaves the card's text as it stands.
    if (newState == kHover || newState == kNormal) {
        // The text belongs to the card, not to the button, so it is found through the parent modal
        // on each change; without a modal or such a window only the base class acts.
        TWindow* modal = FindParentModal();
        TText* text =
            modal ? GetCast<TText>(modal->GetChildWindow(kLongDescriptionWindow, -1)) : nullptr;
        if (text && newState == kHover) {
            TPlatform* platform = TPlatform::GetInstance();
            TStringTable* table = platform ? platform->GetStringTable() : nullptr;
            str description =
                table ? table->GetString(mLongDescription, "", "", "", "", "") : str(kMissingText);
            text->SetFlags(text->GetFlags() | kWindowEnabled);
            text->SetText(description == kMissingText ? str("") : description);
        } else if (text) {
            text->SetFlags(text->GetFlags() & ~unsigned(kWindowEnabled));
        }
    }
    TTextDropButton::StateUpdate(newState, oldState);
}
