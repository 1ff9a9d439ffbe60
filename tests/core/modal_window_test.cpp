/*
 * Exercises modal windows on a live window manager: flags, the hand-over of focus, opacity taken
 * from children, closing by message, the id posted on destruction and the clock that stops under a
 * cover. Probes record the focus changes and messages they receive in mLog, and Take() is compared
 * with the expected entries in order.
 */
#include "core/modal_window.h"

#include <gtest/gtest.h>

#include "window_fixture.h"

using qztest::TListenerProbe;
using qztest::TLog;
using qztest::TModalProbe;
using qztest::TProbe;

class ModalWindowTest : public qztest::WindowTest {};

TEST_F(ModalWindowTest, ConstructionSetsTheModalFlagsAndTheScreensOwn) {
    TModalWindow modal;
    unsigned const flags = TWindow::kWindowEnabled | TWindow::kWindowModal;
    EXPECT_EQ(modal.GetFlags(), flags | TWindow::kWindowFocusable);
    EXPECT_STREQ(modal.GetTypeName(), "TModalWindow");
    TScreen screen;
    EXPECT_EQ(screen.GetFlags(), modal.GetFlags() | TWindow::kWindowOpaque | 0x0004u);
    EXPECT_EQ(screen.GetName(), str("_screen_"));
    EXPECT_FALSE(screen.mAlwaysClear);
    EXPECT_FALSE(screen.mNoClear);
    EXPECT_EQ(mScreen->GetWindowWidth(), kWidth);
    EXPECT_EQ(mScreen->GetWindowHeight(), kHeight);
    EXPECT_EQ(mManager->GetScreen(), mScreen);
}

TEST_F(ModalWindowTest, TheFocusPassesToTheDefaultFocusWindow) {
    TModalProbe* dialog = new TModalProbe(&mLog, "dialog");
    TProbe* field = new TProbe(&mLog, "field");
    dialog->AdoptChild(field, false);
    dialog->SetDefaultFocus(field);
    EXPECT_EQ(Take(), (TLog{}));  // the dialog does not hold the focus yet
    mManager->PushModal(dialog);
    EXPECT_EQ(mManager->GetFocus(), field);
    // Pushing focuses the dialog first and the dialog then passes the focus on, hence two entries,
    // the second naming the dialog as the source.
    EXPECT_EQ(Take(), (TLog{"dialog focus from _screen_", "field focus from dialog"}));

    mManager->SetFocus(dialog);
    EXPECT_EQ(mManager->GetFocus(), field);
    dialog->SetDefaultFocus(nullptr);  // the dialog does not hold the focus: nothing moves
    EXPECT_EQ(mManager->GetFocus(), field);

    // Holding the focus, the modal window hands it to a new default focus at once; null
    // leaves no focus window.
    mManager->SetFocus(dialog);
    EXPECT_EQ(mManager->GetFocus(), dialog);
    dialog->SetDefaultFocus(field);
    EXPECT_EQ(mManager->GetFocus(), field);
    // The field holds the focus here, so this call just clears the default and the next SetFocus
    // stays on the dialog. The second null comes while the dialog holds the focus, and takes it
    // away.
    dialog->SetDefaultFocus(nullptr);
    mManager->SetFocus(dialog);
    dialog->SetDefaultFocus(nullptr);
    EXPECT_EQ(mManager->GetFocus(), nullptr);

    // A modal window that is its own default focus keeps the focus without recursing.
    dialog->SetDefaultFocus(dialog);
    mManager->SetFocus(dialog);
    EXPECT_EQ(mManager->GetFocus(), dialog);
}

TEST_F(ModalWindowTest, OpaqueChildrenThatCoverTheWindowMakeItOpaque) {
    TModalProbe* dialog = Push("dialog", 0, 0, 200, 100);
    TProbe* cover = Child(dialog, "cover", 0, 0, 200, 100);
    TProbe* small = Child(dialog, "small", 0, 0, 20, 10);
    small->SetFlags(small->GetFlags() | TWindow::kWindowOpaque);
    EXPECT_FALSE(dialog->GetFlags() & TWindow::kWindowOpaque);
    cover->SetFlags(cover->GetFlags() | TWindow::kWindowOpaque);
    EXPECT_TRUE(dialog->GetFlags() & TWindow::kWindowOpaque);
    cover->SetFlags(cover->GetFlags() & ~unsigned(TWindow::kWindowOpaque));
    EXPECT_FALSE(dialog->GetFlags() & TWindow::kWindowOpaque);
    cover->SetFlags(cover->GetFlags() | TWindow::kWindowOpaque);
    dialog->OrphanChild(cover);
    EXPECT_FALSE(dialog->GetFlags() & TWindow::kWindowOpaque);
    // Orphaning takes the child out of the tree without deleting it, so the test has to free it.
    delete cover;

    // Resizing compares with the root screen, setting flags with the modal window itself.
    TModalProbe* full = Push("full", 0, 0, kWidth, kHeight);
    TProbe* backdrop = Child(full, "backdrop", 0, 0, 0, 0);
    backdrop->SetFlags(backdrop->GetFlags() | TWindow::kWindowOpaque);
    // At 0 by 0 the opaque backdrop covers nothing. From here the size alone switches the parent's
    // flag, and one pixel less in width is enough to lose it.
    EXPECT_FALSE(full->GetFlags() & TWindow::kWindowOpaque);
    backdrop->SetWindowSize(kWidth, kHeight);
    EXPECT_TRUE(full->GetFlags() & TWindow::kWindowOpaque);
    backdrop->SetWindowSize(kWidth - 1, kHeight);
    EXPECT_FALSE(full->GetFlags() & TWindow::kWindowOpaque);
    // Under a modal window of another size, a screen-sized child still counts.
    TProbe* wide = Child(dialog, "wide", 0, 0, 0, 0);
    wide->SetFlags(wide->GetFlags() | TWindow::kWindowOpaque);
    wide->SetWindowSize(kWidth, kHeight);
    EXPECT_TRUE(dialog->GetFlags() & TWindow::kWindowOpaque);
}

TEST_F(ModalWindowTest, ACloseMessageWithANamePopsDownToThatWindow) {
    TModalProbe* dialog = Push("dialog");
    TModalProbe* inner = Push("inner");
    // An empty name closes nothing, so inner stays on top although the message is consumed. Naming
    // "dialog" pops inner as well as dialog, which leaves the root screen.
    mManager->PostWindowMessage(new TMessage(TMessage::kCloseWindow, "", inner));
    Send(TEvent::kCloseRequest);
    EXPECT_EQ(mManager->GetTopModalWindow(), inner);
    EXPECT_EQ(Queued(), (TLog{}));  // taken, not passed on
    mManager->PostWindowMessage(new TMessage(TMessage::kCloseWindow, "dialog", inner));
    Send(TEvent::kCloseRequest);
    EXPECT_EQ(mManager->GetTopModalWindow(), mScreen);
    (void)dialog;
}

TEST_F(ModalWindowTest, DestroyingAModalWindowPostsItsIdAsEightHexCharacters) {
    TListenerProbe* listener = new TListenerProbe(&mLog, "listener");
    listener->mTakes = {TMessage::kModalClosed};
    mManager->AdoptMessageListener(listener);
    TModalWindow* modal = new TModalWindow();
    // Taken while the window is alive, because the message is checked after the delete.
    str id = modal->GetIdText();
    EXPECT_EQ(id.length(), 8u);
    char expected[16];
    // The width of 8 pads with blanks, not zeros: 26 becomes six blanks and "1a". A 32-bit id
    // needs at most eight digits, so the length stays 8.
    snprintf(expected, sizeof expected, "%8x", modal->GetId());
    EXPECT_EQ(id, str(expected));
    delete modal;
    Send(TEvent::kCloseRequest);
    EXPECT_EQ(Take(), (TLog{"listener message 6 " + std::string(expected)}));
    EXPECT_EQ(str::getFormatted("%8x", 26u), str("      1a"));
}

TEST_F(ModalWindowTest, TheClockStandsStillWhileAnotherModalWindowCoversIt) {
    TModalProbe* dialog = Push("dialog");
    mTimer.Advance(40);
    EXPECT_EQ(dialog->GetClock()->GetTime(), 40u);
    TModalProbe* cover = Push("cover");
    mTimer.Advance(100);
    // The 100 ms count for the cover alone. After the pop the dialog goes on from 40, not from
    // 140, so 5 ms more give 45.
    EXPECT_EQ(dialog->GetClock()->GetTime(), 40u);
    EXPECT_EQ(cover->GetClock()->GetTime(), 100u);
    mManager->PopModal("cover");
    mTimer.Advance(5);
    EXPECT_EQ(dialog->GetClock()->GetTime(), 45u);
}
