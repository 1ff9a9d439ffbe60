// TCareerChoiceButton (window type "CareerChoiceButton"): an offer of the career-choices card.
// While the pointer is over it, the card's text "longdescrip" shows the offer's long
// description (its string-table key is the style's "longdescrip"); when the pointer leaves,
// that text is hidden again.
#pragma once

#include "base/str.h"
#include "frontend/text_drop_button.h"

TWindow* TCareerChoiceButtonDynamicCreate();

class TCareerChoiceButton : public TTextDropButton {
public:
    // The text window of the card that shows the long description.
    static char const* const kLongDescriptionWindow;

    TCareerChoiceButton() {}
    ~TCareerChoiceButton() override {}

    static int ClassId();
    char const* GetTypeName() override { return "TCareerChoiceButton"; }
    bool IsKindOf(int id) override { return id == ClassId() || TTextDropButton::IsKindOf(id); }
    void Init(TWindowStyle& style) override;
    using TWindow::Init;
    void StateUpdate(EMouseState newState, EMouseState oldState) override;

    str const& GetLongDescription() const { return mLongDescription; }

protected:
    // The string-table key of the long description.
    str mLongDescription;
};
