// The login facade of a game without a login system: fixed answers, the scripts' flags, and
// the item update that new content (message 1004) completes.
#include <gtest/gtest.h>

#include "frontend/login.h"
#include "frontend_fixture.h"
#include "ui/message.h"

namespace {

using qztest::FrontEndTest;

// Records the messages that reach it after the facade's listener.
class TSeen : public TMessageListener {
public:
    explicit TSeen(std::vector<int>* types) : mTypes(types) {}
    bool OnMessage(TMessage* message) override {
        mTypes->push_back(message->mType);
        return false;
    }
    std::vector<int>* mTypes;
};

class LoginTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        TLogin::GetInstance()->Register();
    }
    void TearDown() override {
        delete TLogin::GetInstance();
        FrontEndTest::TearDown();
    }
};

TEST_F(LoginTest, FixedAnswersAndTheScriptsFlags) {
    char const* globals[] = {"IsLoggedIn", "InAnonymousArea", "SetAnonymousArea", "StartLogin",
                             "GetLoginState", "Logout", "LoginSystemEnabled",
                             "GetLoginDisplayName", "StartLoginItemUpdate",
                             "LoginItemUpdateDone"};
    for (char const* name : globals) {
        EXPECT_EQ(Lua(std::string("return type(") + name + ")"), "function") << name;
    }
    TLogin* login = TLogin::GetInstance();
    EXPECT_EQ(Lua("return InAnonymousArea()"), "false");
    Lua("SetAnonymousArea(true)");
    EXPECT_EQ(Lua("return InAnonymousArea()"), "true");
    Lua("Logout()");
    EXPECT_TRUE(login->mLoggedOut);
    Lua("StartLogin('ann', 'secret', true)");
    EXPECT_FALSE(login->mLoggedOut);
    // Whatever the scripts did, there is no login system.
    EXPECT_EQ(Lua("return tostring(LoginSystemEnabled()) .. GetLoginState() .. '[' .. "
                  "GetLoginDisplayName() .. ']'"),
              "false0[]");
}

TEST_F(LoginTest, LoggedInOnceTheProfileHasAPlayer) {
    EXPECT_EQ(Lua("return IsLoggedIn(true)"), "false");  // no profile yet
    TSettings* s = Create();
    EXPECT_EQ(Lua("return IsLoggedIn(true)"), "false");
    s->CreateNewUser("Ann");
    s->SetCurrentUser(0, true);
    EXPECT_EQ(Lua("return IsLoggedIn(false)"), "true");
}

TEST_F(LoginTest, NewContentCompletesTheItemUpdateAndGoesOnToOthers) {
    std::vector<int> seen;
    Windows()->AdoptMessageListener(new TSeen(&seen));
    Lua("StartLoginItemUpdate()");
    EXPECT_EQ(Lua("return LoginItemUpdateDone()"), "false");

    Windows()->PostWindowMessage(new TMessage(1006, "", nullptr));
    Windows()->DispatchMessages();
    EXPECT_EQ(Lua("return LoginItemUpdateDone()"), "false");

    // As the scripts post it.
    Lua("PostMessage(CreateNamedMessage(1004, ''))");
    Windows()->DispatchMessages();
    EXPECT_EQ(Lua("return LoginItemUpdateDone()"), "true");
    EXPECT_EQ(seen, (std::vector<int>{1006, 1004}));

    Lua("StartLoginItemUpdate()");
    EXPECT_EQ(Lua("return LoginItemUpdateDone()"), "false");
}

TEST_F(LoginTest, TheFacadeGivesUpItsListenerAndItsBindings) {
    TLoginContentListener* listener = TLogin::GetInstance()->mContentListener;
    ASSERT_TRUE(listener);
    delete TLogin::GetInstance();
    EXPECT_FALSE(Windows()->OrphanMessageListener(listener));
    // A call that arrives after the facade is gone does nothing.
    EXPECT_EQ(Lua("return tostring(InAnonymousArea())"), "false");
    // A new facade starts afresh.
    TLogin::GetInstance()->Register();
    EXPECT_EQ(Lua("return InAnonymousArea()"), "false");
}

}  // namespace
