// The hiscore service against a fake hiscore server on 127.0.0.1 (fake_hiscore_server.cpp):
// the requests it sends, the documents it submits (deciphered by the server), how it reads the
// replies, and that nothing is sent without a configured server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "files/file.h"
#include "frontend/build_settings.h"
#include "net/simple_http.h"
#include "online/hiscores.h"
#include "platform/platform.h"
#include "support/http_test_server.h"
#include "support/test_platform.h"
#include "support/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// The table id that Make() selects. Score requests carry it as type= and score documents as the
// type attribute, so the literals in the tests must change together with it.
char const kTable[] = "zarnoby-pellmoor_career";
// Expected when neither the server nor "hiscore.xml" supplies a text.
char const kUnable[] = "Unable to connect to server. Please try again later.";

struct TRequest {
    std::string target;  // path and query
    std::string doc;     // the deciphered document of a submission
};

// Tests and server talk through the folder mLog: the tests write "mode" and "reply.xml", and for
// request n they read "n.target", "n.doc" and "n.done".
class HiscoreServiceTest : public testing::Test {
protected:
    void SetUp() override {
        // A proxy named in the environment could take the requests away from the local server. The
        // variables are removed from the whole test process and are not put back.
        for (char const* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY",
                                 "all_proxy", "HTTP_PROXY"}) {
            unsetenv(name);
        }
        // These settings must be in place before a service is made. The handle and the version
        // come back in the expected texts as game="zarnoby-pellmoor" and ver="0.2".
        TPlatform::SetConfig(TPlatform::kEncryptionKey, QZ_SETTINGS_KEY);
        TPlatform::SetConfig(TPlatform::kQZGameHandle, "zarnoby-pellmoor");
        TPlatform::SetConfig(TPlatform::kGameVersion, "0.2");
        mPort = mServer.Start({QZ_FAKE_HISCORE_SERVER, mLog.Path()}, mLog.Join("stderr.txt"));
        ASSERT_GT(mPort, 0);
    }

    std::string Address() const {
        return "http://127.0.0.1:" + std::to_string(mPort) + "/go/hiscore";
    }
    // "hiscoreserver.txt" in the resource folder, the platform's current folder.
    static void WriteServerFile(std::string const& text) {
        // Binary mode keeps the line endings byte for byte, which the test of "\n" and "\r\n"
        // relies on.
        std::ofstream("hiscoreserver.txt", std::ios::binary) << text;
    }
    // Can be called between requests while the server runs. An empty mode is what the tests use to
    // get the ordinary replies.
    void Mode(std::string const& mode) { mLog.WriteFile("mode", mode + "\n"); }
    void Reply(std::string const& xml) {
        // The reply is written before the mode changes, so the server is not put into "raw" while
        // the file is absent or still holds the previous reply.
        mLog.WriteFile("reply.xml", xml);
        Mode("raw");
    }

    std::unique_ptr<TQzHiscores> Make(char const* player = "Ann") {
        // A server file that a test has already written is kept, so a test can choose its own
        // address by calling WriteServerFile() before Make().
        if (!std::filesystem::exists("hiscoreserver.txt")) {
            WriteServerFile(Address() + "\n");
        }
        std::unique_ptr<TQzHiscores> h(new TQzHiscores(true));
        h->SetProperty(TQzHiscores::kUserName, player);
        h->SetProperty(TQzHiscores::kGameModeTable, kTable);
        return h;
    }

    // Polls until the request is no longer running; the status, the message in *message.
    static int Await(TQzHiscores& h, std::string* message = nullptr, bool* accepted = nullptr) {
        char text[512];
        auto deadline = Clock::now() + std::chrono::seconds(5);
        int status;
        while ((status = h.GetServerRequestStatus(text, sizeof text, accepted)) ==
                   TQzHiscores::kRequestRunning &&
               Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (message) {
            *message = text;
        }
        return status;
    }

    // Counts "1.done", "2.done" and so on up to the first number that is absent, so the server's
    // numbering has to start at 1 and have no gaps.
    int RequestCount() const {
        int n = 0;
        while (std::filesystem::exists(mLog.Join(std::to_string(n + 1) + ".done"))) {
            ++n;
        }
        return n;
    }
    TRequest Request(int n) const {
        TRequest r;
        // The ".done" file is the sign that the other two can be read. ADD_FAILURE is used because
        // the ASSERT macros need a function returning void; the test goes on with an empty
        // request.
        if (!std::filesystem::exists(mLog.Join(std::to_string(n) + ".done"))) {
            ADD_FAILURE() << "the server saw no request " << n;
            return r;
        }
        r.target = mLog.ReadFile(std::to_string(n) + ".target");
        r.doc = mLog.ReadFile(std::to_string(n) + ".doc");
        return r;
    }
    // With no request logged this asks for number 0, which has no ".done" file and so reports a
    // failure.
    TRequest Last() const { return Request(RequestCount()); }

    // Looks up kTable whatever table is currently selected. A test that selects another one has to
    // call GetCurrentLocalTable() itself. Row 0 holds the best score.
    static TQzHiscoreTable* LocalTable(TQzHiscores& h) {
        return GetCurrentLocalTable(h.mData->mLocalTables, kTable);
    }
    // Replaces the player's medals with two unsent ones, freeing the earlier table first. Just one
    // of them has a mode, so the documents show whether and where the type attribute is written.
    static void GiveMedals(TQzHiscores& h, char const* player) {
        TQzMedalsTable* medals = new TQzMedalsTable();
        TQzMedal* gold = new TQzMedal();
        gold->mName = "gold";
        gold->mPer = "level";
        medals->Append(gold);
        TQzMedal* star = new TQzMedal();
        star->mName = "star";
        star->mPer = "type";
        star->mMode = "career";
        medals->Append(star);
        delete h.mData->mMedals[player];
        h.mData->mMedals[player] = medals;
    }
    // Returns what the steps write to stderr. Calls must not be nested, since GoogleTest allows
    // one stderr capture at a time. Its own failure reports go to stdout and stay visible.
    static std::string Logged(std::function<void()> const& steps) {
        testing::internal::CaptureStderr();
        steps();
        return testing::internal::GetCapturedStderr();
    }

    // Members are destroyed in reverse order: the server process goes before the folder it logs
    // into, and the platform goes last.
    qztest::TTestPlatform mPlatform;
    qztest::TempDir mLog;
    qztest::TServerProcess mServer;
    int mPort = 0;
};

TEST_F(HiscoreServiceTest, RequestsCarryTheArgumentsInTheProtocolsOrder) {
    std::unique_ptr<TQzHiscores> h = Make();
    EXPECT_TRUE(h->HasServer());
    // The ver=1.0 here is not the game version: SetUp() sets that to 0.2, and it travels inside
    // the submitted document.
    std::string const base = "/go/hiscore?lang=en&ver=1.0";

    // The categories have to come first, because RequestScores() takes an index into them: in the
    // fake server's list, 0 is table T and 1 is table W.
    h->RequestCategoryInformation();
    ASSERT_EQ(Await(*h), TQzHiscores::kRequestDone);
    EXPECT_EQ(Last().target, base + "&action=tables&game=zarnoby-pellmoor");
    ASSERT_EQ(h->GetCategoryCount(), 2);

    std::string const get =
        base + "&action=get&game=zarnoby-pellmoor&type=zarnoby-pellmoor_career";
    h->RequestScores(0);
    ASSERT_EQ(Await(*h), TQzHiscores::kRequestDone);
    EXPECT_EQ(Last().target, get + "&table=T&numScores=500");
    // With two categories the valid indexes are 0 and 1. For an index outside them the request is
    // still sent, but without a table argument.
    for (int outside : {-1, 2, 7}) {
        h->RequestScores(outside);
        ASSERT_EQ(Await(*h), TQzHiscores::kRequestDone);
        EXPECT_EQ(Last().target, get + "&numScores=500") << outside;
    }

    // A named submission makes the name the account that score requests name.
    h->RecordScore(1200, true, "lev:2;", nullptr);
    ASSERT_TRUE(h->SubmitData("Ann", "secret", false, TQzHiscores::kSubmitAll));
    ASSERT_EQ(Await(*h), TQzHiscores::kRequestDone);
    // rfind with position 0 is a "starts with" check. The enciphered document follows score=, and
    // its content is checked in SubmissionsSendTheDocumentsTheServerDeciphers.
    EXPECT_EQ(Last().target.rfind(base + "&game=zarnoby-pellmoor&action=submit&score=", 0), 0u)
        << Last().target;
    h->RequestScores(1);
    ASSERT_EQ(Await(*h), TQzHiscores::kRequestDone);
    EXPECT_EQ(Last().target, get + "&table=W&numScores=500&username=Ann");
    // Setting the user name drops the account name, even when the name is the same, so the next
    // request has no username argument.
    h->SetProperty(TQzHiscores::kUserName, "Ann");
    h->RequestScores(1);
    ASSERT_EQ(Await(*h), TQzHiscores::kRequestDone);
    EXPECT_EQ(Last().target, get + "&table=W&numScores=500");

    GiveMedals(*h, "Ann");
    ASSERT_TRUE(h->SubmitData("Ann", "secret", false, TQzHiscores::kSubmitMedals));
    ASSERT_EQ(Await(*h), TQzHiscores::kRequestDone);
    EXPECT_EQ(Last().target.rfind(base + "&game=zarnoby-pellmoor&action=medals&medals=", 0), 0u)
        << Last().target;
}

TEST_F(HiscoreServiceTest, ScoreRepliesGiveOneRowPerScoreAndTheAccountsRow) {
    std::unique_ptr<TQzHiscores> h = Make();
    int score = 0, rank = 0;
    EXPECT_FALSE(h->GetUserGlobalScore(&score, &rank, nullptr, 0));  // no server rows yet

    // Five child elements give three rows, since "note" and "other" are skipped. Cat's rank "x"
    // and absent score both read as 0, and an absent anonymous attribute reads as false. Ann and
    // Cat both carry the account mark, which tests that the first one wins.
    Reply(R"(<hiscore><scores>
        <score rank="1" score="900" name="Bob" data="lev:4;" ver="0.1" guid="g1" anonymous="true"/>
        <note>between</note>
        <score rank="2" score="800" name="Ann" data="lev:3;" guid="g2" anonymous="false"
               account="true" serverData="&lt;x/&gt;"/>
        <other score="1"/>
        <score rank="x" name="Cat" account="true"/>
        </scores></hiscore>)");
    // Index -1 names no category, so no category list has to be fetched before this request.
    h->RequestScores(-1);
    ASSERT_EQ(Await(*h), TQzHiscores::kRequestDone);
    ASSERT_EQ(h->GetScoreCount(false), 3);
    struct Row {
        int rank;
        int score;
        char const* name;
        bool anonymous;
    } const rows[] = {{1, 900, "Bob", true}, {2, 800, "Ann", false}, {0, 0, "Cat", false}};
    for (int i = 0; i < 3; ++i) {
        char name[32], data[32];
        bool anonymous = false;
        ASSERT_TRUE(h->GetScore(false, i, &rank, name, sizeof name, &anonymous, &score, data,
                                sizeof data));
        EXPECT_EQ(rank, rows[i].rank) << i;
        EXPECT_EQ(score, rows[i].score) << i;
        EXPECT_STREQ(name, rows[i].name);
        EXPECT_EQ(anonymous, rows[i].anonymous) << i;
    }
    TQzHiscoreRow const& ann = h->mData->mServerTable.mRows[1];
    // The escaped attribute value arrives with its entities resolved.
    EXPECT_EQ(ann.mServerData, str("<x/>"));
    EXPECT_EQ(ann.mGuid, str("g2"));
    EXPECT_EQ(h->mData->mServerTable.mRows[0].mVersion, str("0.1"));
    // The first row marked as the account's is the player's global score.
    EXPECT_EQ(h->mData->mAccountRow, 1);
    char data[32];
    ASSERT_TRUE(h->GetUserGlobalScore(&score, &rank, data, sizeof data));
    EXPECT_EQ(score, 800);
    EXPECT_STREQ(data, "lev:3;");

    // Without the mark: the player's server row whose GUID a local row shares.
    h->RecordScore(700, true, "lev:1;", nullptr);
    // The GUID is made when the score is recorded, so the reply below has to be built from it at
    // run time.
    std::string guid = LocalTable(*h)->mRows[0].mGuid.c_str();
    // Both rows are named Ann, so a match by name alone would stop at rank 4 with 750. The GUID
    // match has to pass over that row and find rank 5 with 700.
    Reply("<hiscore><scores><score rank=\"4\" score=\"750\" name=\"Ann\" guid=\"other\"/>"
          "<score rank=\"5\" score=\"700\" name=\"Ann\" guid=\"" + guid +
          "\" data=\"lev:1;\"/></scores></hiscore>");
    h->RequestScores(-1);
    ASSERT_EQ(Await(*h), TQzHiscores::kRequestDone);
    // The earlier reply had set this to 1; a reply without a marked row must reset it to -1.
    EXPECT_EQ(h->mData->mAccountRow, -1);
    ASSERT_TRUE(h->GetUserGlobalScore(&score, &rank, nullptr, 0));
    EXPECT_EQ(rank, 5);
    EXPECT_EQ(score, 700);

    // A failed reply leaves no rows behind.
    Mode("nohiscore");
    h->RequestScores(-1);
    ASSERT_EQ(Await(*h), TQzHiscores::kRequestFailed);
    EXPECT_EQ(h->GetScoreCount(false), 0);
    // The local score of 700 is still recorded, but it does not stand in for a global one.
    EXPECT_FALSE(h->GetUserGlobalScore(&score, &rank, nullptr, 0));
}

TEST_F(HiscoreServiceTest, FailuresGiveTheServersOrTheRightText) {
    // The order of preference is the server's own message, then the default error from
    // "hiscore.xml", then kUnable. Two cases get a more exact text: a protocol error before any
    // category was received, and an empty table id.
    struct Case {
        char const* what;
        char const* mode;
        bool defaultError;  // "hiscore.xml" gives one
        bool categories;    // categories were received first
        bool noType;        // the current table id is empty
        char const* message;
    } const cases[] = {
        {"no hiscore element", "nohiscore", false, true, false, kUnable},
        {"no hiscore element, with a default error", "nohiscore", true, true, false,
         "Our default"},
        {"a refusal with a message", "message Try again tomorrow", true, true, false,
         "Try again tomorrow"},
        {"a protocol error before any category", "protocolError bad", false, false, false,
         "Score request failed because no category information has been received yet"},
        {"a protocol error", "protocolError bad", false, true, false, kUnable},
        {"no game mode", "", false, true, true,
         "Score request failed because game mode is not valid"},
        {"HTTP 500", "status500", true, true, false, "Our default"},
        {"a server that never answers", "stall", false, true, false, kUnable},
    };
    for (Case const& c : cases) {
        // The file is removed or written before Make(), so each new service starts with just the
        // default error of its own case.
        std::filesystem::remove("hiscore.xml");
        if (c.defaultError) {
            std::ofstream("hiscore.xml")
                << "<hiscore><defaulterror>Our default</defaulterror></hiscore>";
        }
        std::unique_ptr<TQzHiscores> h = Make();
        // Short enough for the "stall" case to time out well within the five seconds of Await(),
        // which would otherwise return kRequestRunning.
        h->mData->mHttp->mTotalTimeoutMs = 300;
        // The previous case left its failing mode in place, and the category request below needs
        // an ordinary reply.
        Mode("");
        if (c.categories) {
            h->RequestCategoryInformation();
            ASSERT_EQ(Await(*h), TQzHiscores::kRequestDone) << c.what;
        }
        if (c.noType) {
            h->SetProperty(TQzHiscores::kGameModeTable, "");
        }
        Mode(c.mode);
        std::string message;
        h->RequestScores(0);
        // The capture covers the polling, where the failure is handled; anything RequestScores()
        // itself logs is not part of it.
        std::string log = Logged([&] { EXPECT_EQ(Await(*h, &message), 2) << c.what; });
        EXPECT_EQ(message, c.message) << c.what;
        // The log of a failure must not show the address of the server.
        EXPECT_EQ(log.find("127.0.0.1:" + std::to_string(mPort) + "/go"), std::string::npos)
            << log;
    }
    // Removed so that the next service has no default error and the text checked below can come
    // from the server alone.
    std::filesystem::remove("hiscore.xml");

    // A failed category reply leaves no categories behind.
    std::unique_ptr<TQzHiscores> h = Make();
    Mode("");
    h->RequestCategoryInformation();
    ASSERT_EQ(Await(*h), TQzHiscores::kRequestDone);
    ASSERT_EQ(h->GetCategoryCount(), 2);
    Mode("message Closed");
    // The two categories received before would still be there if the failure did not clear them.
    h->RequestCategoryInformation();
    std::string message;
    EXPECT_EQ(Await(*h, &message), TQzHiscores::kRequestFailed);
    EXPECT_EQ(message, "Closed");
    EXPECT_EQ(h->GetCategoryCount(), 0);
}

TEST_F(HiscoreServiceTest, HiscoreXmlFixesTheLanguage) {
    std::ofstream("hiscore.xml") << "<hiscore><language>fr</language></hiscore>";
    std::unique_ptr<TQzHiscores> h = Make();
    h->SetProperty(TQzHiscores::kLanguage, "de");
    h->RequestCategoryInformation();
    ASSERT_EQ(Await(*h), TQzHiscores::kRequestDone);
    // The language in the file wins over the "de" set through the property. The closing "&" makes
    // sure that "fr" is the whole value.
    EXPECT_EQ(Last().target.rfind("/go/hiscore?lang=fr&", 0), 0u) << Last().target;
    std::filesystem::remove("hiscore.xml");
}

TEST_F(HiscoreServiceTest, SubmissionsSendTheDocumentsTheServerDeciphers) {
    std::unique_ptr<TQzHiscores> h = Make();
    // The last argument is the server data. It is XML text that goes unchanged into the body of
    // the score document.
    h->RecordScore(1500, true, "lev:3;", "<extra a=\"1\"/>");
    GiveMedals(*h, "Ann");
    std::string guid = LocalTable(*h)->mRows[0].mGuid.c_str();

    bool accepted = false;
    ASSERT_TRUE(h->SubmitData("Ann", "pw", true, TQzHiscores::kSubmitAll));
    ASSERT_EQ(Await(*h, nullptr, &accepted), TQzHiscores::kRequestDone);
    EXPECT_TRUE(accepted);
    std::string doc = Last().doc;
    ASSERT_EQ(doc.rfind("<?xml version=\"1.0\"?>\n<score", 0), 0u) << doc;
    // Each search starts where the previous attribute was found, so the loop passes only if the
    // attributes come in this order. When one is absent the position stays, and the later ones are
    // still checked.
    size_t at = 0;
    for (std::string attribute :
         {"guid=\"" + guid + "\"", std::string("name=\"Ann\""), std::string("password=\"pw\""),
          std::string("type=\"zarnoby-pellmoor_career\""), std::string("game=\"zarnoby-pellmoor\""),
          std::string("score=\"1500\""), std::string("data=\"lev:3;\""),
          std::string("ver=\"0.2\"")}) {
        size_t found = doc.find(attribute, at);
        EXPECT_NE(found, std::string::npos) << attribute << " in order in " << doc;
        at = found == std::string::npos ? at : found;
    }
    // The server data, then the medals without their type, before the closing tag.
    EXPECT_NE(doc.find(">\n<extra a=\"1\"/><medal name=\"gold\" per=\"level\"/>"
                       "<medal name=\"star\" per=\"type\"/></score>"),
              std::string::npos)
        << doc;
    // The closing tag is 8 characters long, so this shows that nothing follows it.
    EXPECT_EQ(doc.substr(doc.size() - 8), "</score>");
    EXPECT_TRUE(LocalTable(*h)->mRows[0].mSubmitted);
    EXPECT_EQ(h->GetNumMedalsToSubmit(), 0);
    str account, password;
    ASSERT_TRUE(h->GetRememberedUserInfo(&account, &password));
    EXPECT_EQ(account, str("Ann"));
    EXPECT_EQ(password, str("pw"));

    // Anonymous: no password, no medals, no account name; the login is forgotten.
    h->SetProperty(TQzHiscores::kUserName, "Bob");
    h->RecordScore(900, true, "", nullptr);
    GiveMedals(*h, "Bob");
    ASSERT_TRUE(h->SubmitData("Bob", "", false, TQzHiscores::kSubmitAll));
    ASSERT_EQ(Await(*h, nullptr, &accepted), TQzHiscores::kRequestDone);
    EXPECT_TRUE(accepted);
    doc = Last().doc;
    EXPECT_EQ(doc.find("password"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("<medal"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("data="), std::string::npos) << doc;  // empty game data is left out
    EXPECT_EQ(h->mData->mUserName, str(""));
    // Both medals are still waiting, because an anonymous submission does not send them.
    EXPECT_EQ(h->GetNumMedalsToSubmit(), 2);

    // Medals alone: the medal document, with the type attribute; a reply naming medals
    // accepts no score.
    ASSERT_TRUE(h->SubmitData("Bob", "pw2", false, TQzHiscores::kSubmitMedals));
    ASSERT_EQ(Await(*h, nullptr, &accepted), TQzHiscores::kRequestDone);
    // The variable still holds true from the submission before, so this also shows that false is
    // written to it.
    EXPECT_FALSE(accepted);
    // Compared as a whole, line breaks and indentation included. The star medal has type="career"
    // here, while the score document above leaves it out.
    EXPECT_EQ(Last().doc,
              "<?xml version=\"1.0\"?>\n<medals\n    name=\"Bob\"\n    password=\"pw2\"\n"
              "    game=\"zarnoby-pellmoor\">\n<medal name=\"gold\" per=\"level\"/>"
              "<medal name=\"star\" per=\"type\" type=\"career\"/></medals>");
    EXPECT_EQ(h->GetNumMedalsToSubmit(), 0);
    // Nothing left to send.
    EXPECT_FALSE(h->SubmitData("Bob", "pw2", false, TQzHiscores::kSubmitMedals));

    // A score below a full table's last is not accepted.
    h->SetProperty(TQzHiscores::kUserName, "Cat");
    h->RecordScore(100, true, "", nullptr);
    // An empty hiscore element is a valid reply, so the request ends as done, but nothing in it
    // accepts the score.
    Reply("<hiscore/>");
    ASSERT_TRUE(h->SubmitData("Cat", "", false, TQzHiscores::kSubmitScores));
    ASSERT_EQ(Await(*h, nullptr, &accepted), TQzHiscores::kRequestDone);
    EXPECT_FALSE(accepted);
}

TEST_F(HiscoreServiceTest, AFinishedSubmissionTakesEffectOnce) {
    std::unique_ptr<TQzHiscores> h = Make();
    h->SetProperty(TQzHiscores::kGameModeTable, "zarnoby-pellmoor_endless");
    h->RecordScore(500, false, "", nullptr);
    ASSERT_TRUE(h->SubmitData("Ann", "", false, TQzHiscores::kSubmitScores));
    // The transfer ends (the service's own poll has not yet seen it), then a new score is
    // recorded: it was not sent.
    auto deadline = Clock::now() + std::chrono::seconds(5);
    // This asks the HTTP client directly. Await() would poll the service and apply the reply
    // before the score of 800 is recorded.
    while (h->mData->mHttp->GetStatus() == TSimpleHttp::kRunning && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(RequestCount(), 1);
    h->RecordScore(800, false, "", nullptr);
    bool accepted = false;
    std::string message;
    ASSERT_EQ(Await(*h, &message, &accepted), TQzHiscores::kRequestDone);
    EXPECT_TRUE(accepted);
    TQzHiscoreTable* table = GetCurrentLocalTable(h->mData->mLocalTables,
                                                  "zarnoby-pellmoor_endless");
    ASSERT_EQ(table->mCount, 2);
    // The new 800 takes row 0 and moves the 500 that was sent down to row 1. The mark has to
    // follow the score that was sent, not the row it was in at the time.
    EXPECT_EQ(table->mRows[0].mScore, 800);
    EXPECT_FALSE(table->mRows[0].mSubmitted);
    EXPECT_TRUE(table->mRows[1].mSubmitted);

    std::filesystem::path file = TFile::mUserDir.c_str();
    file /= "hiscore.dat";
    ASSERT_TRUE(std::filesystem::exists(file));
    // The finished submission saved the file; with it deleted, another save during the polls below
    // would show up as a new file.
    std::filesystem::remove(file);
    for (int i = 0; i < 5; ++i) {
        bool again = false;
        // Filled with "x" so that the check for an empty text shows that the service wrote to the
        // buffer.
        char text[64] = "x";
        EXPECT_EQ(h->GetServerRequestStatus(text, sizeof text, &again), TQzHiscores::kRequestDone);
        EXPECT_TRUE(again);
        EXPECT_STREQ(text, "");
    }
    EXPECT_FALSE(std::filesystem::exists(file));  // saved once, not at every poll
    EXPECT_FALSE(table->mRows[0].mSubmitted);
    EXPECT_EQ(RequestCount(), 1);
}

TEST_F(HiscoreServiceTest, AWrongPasswordForgetsTheRememberedLogin) {
    std::unique_ptr<TQzHiscores> h = Make();
    h->RecordScore(300, true, "", nullptr);
    // Stores a login first, so that there is something to forget when the next password is
    // refused.
    ASSERT_TRUE(h->SubmitData("Ann", "right", true, TQzHiscores::kSubmitScores));
    ASSERT_EQ(Await(*h), TQzHiscores::kRequestDone);
    h->RecordScore(400, true, "", nullptr);
    // No special mode is set: the fake server refuses on account of the password in the document.
    ASSERT_TRUE(h->SubmitData("Ann", "wrong", true, TQzHiscores::kSubmitScores));
    std::string message;
    ASSERT_EQ(Await(*h, &message), TQzHiscores::kRequestFailed);
    EXPECT_EQ(message, "hiscore.error.invalidUsernameOrPassword");
    // Null pointers are accepted here when the caller just wants to know whether a login is
    // stored.
    EXPECT_FALSE(h->GetRememberedUserInfo(nullptr, nullptr));
    EXPECT_FALSE(LocalTable(*h)->mRows[0].mSubmitted);
}

TEST_F(HiscoreServiceTest, AnAccentedNameIsRefusedBeforeAnythingIsSent) {
    std::unique_ptr<TQzHiscores> h = Make();
    h->RecordScore(300, true, "", nullptr);
    std::string log = Logged([&] {
        // The "ë" is the bytes C3 AB in UTF-8, and C3 is not below 0xC0, so the name is refused.
        // Although the login was to be remembered, it is not stored either.
        EXPECT_FALSE(h->SubmitData("Zo\xC3\xAB", "pw", true, TQzHiscores::kSubmitAll));
    });
    EXPECT_NE(log.find("ERROR -------- ERROR -------- Invalid User name Zo\xC3\xAB"),
              std::string::npos)
        << log;
    EXPECT_EQ(RequestCount(), 0);
    EXPECT_FALSE(h->GetRememberedUserInfo(nullptr, nullptr));
    // Bytes below 0xC0 pass, and so does an empty name.
    EXPECT_TRUE(h->SubmitData("", "", false, TQzHiscores::kSubmitAll));
    EXPECT_EQ(Await(*h), TQzHiscores::kRequestDone);
}

// Needs no server or platform, so it does not use the fixture.
TEST(HiscoreMessages, FillInErrorMessageTakesTheFirstTextThereIs) {
    // The size includes the closing zero. Size 5 leaves 4 bytes for "café", which would end inside
    // the two-byte "é", so "caf" remains; size 6 holds all 5 bytes. The check marks take 3 bytes
    // each, so size 6 has room for one.
    struct Case {
        char const* defaultError;
        char const* message;
        int size;
        char const* expected;
    } const cases[] = {
        {"Default", "Server says", 512, "Server says"},
        {"Default", "", 512, "Default"},
        {"", "", 512, kUnable},
        {"", "Server says", 7, "Server"},
        {"", "caf\xC3\xA9 noir", 5, "caf"},   // never half a character
        {"", "caf\xC3\xA9 noir", 6, "caf\xC3\xA9"},
        {"", "\xE2\x9C\x93\xE2\x9C\x93", 6, "\xE2\x9C\x93"},
        {"", "x", 1, ""},
    };
    for (Case const& c : cases) {
        char out[512];
        // Filled with "z" so that a missing closing zero makes the comparison fail.
        std::memset(out, 'z', sizeof out);
        FillInErrorMessage(out, c.size, c.defaultError, c.message);
        EXPECT_STREQ(out, c.expected) << c.message << " in " << c.size;
    }
    FillInErrorMessage(nullptr, 10, "", "");  // no buffer: nothing happens
}

TEST_F(HiscoreServiceTest, CategoryNamesAreCopiedWhole) {
    std::unique_ptr<TQzHiscores> h = Make();
    char name[64];
    EXPECT_FALSE(h->GetCategoryName(0, name, sizeof name));  // none yet
    std::string longName(61, 'a');
    longName += "\xC3\xA9\xC3\xA9";  // 65 bytes: the cut falls inside the first "é"
    // The unknown element between the tables takes no index, so table L is category 1.
    Reply("<hiscore><tables><table table=\"T\" name=\"Tea time\"/><x/>"
          "<table table=\"L\" name=\"" + longName + "\"/></tables></hiscore>");
    h->RequestCategoryInformation();
    ASSERT_EQ(Await(*h), TQzHiscores::kRequestDone);
    ASSERT_EQ(h->GetCategoryCount(), 2);
    EXPECT_FALSE(h->GetCategoryName(0, nullptr, 63));
    EXPECT_FALSE(h->GetCategoryName(-1, name, 63));
    EXPECT_FALSE(h->GetCategoryName(2, name, 63));
    ASSERT_TRUE(h->GetCategoryName(0, name, 63));
    EXPECT_STREQ(name, "Tea time");
    // The size 63 includes the closing zero and leaves 62 bytes: the 61 letters and half of the
    // first "é". That half is dropped, leaving the letters alone.
    ASSERT_TRUE(h->GetCategoryName(1, name, 63));
    EXPECT_EQ(std::string(name), std::string(61, 'a'));
    EXPECT_EQ(h->mData->mCategories[1].mId, str("L"));
}

TEST_F(HiscoreServiceTest, TheServerFileGivesTheAddressWhateverEndsItsLine) {
    // The address is the first line without its ending; a leftover carriage return or the second
    // line must not become part of it.
    for (std::string ending : {"", "\n", "\r\n", "\r\nsecond line\n"}) {
        WriteServerFile(Address() + ending);
        // The server and its log run on through the loop, so each round compares with the count
        // before it.
        int before = RequestCount();
        std::unique_ptr<TQzHiscores> h = Make();
        EXPECT_TRUE(h->HasServer());
        h->RequestCategoryInformation();
        // The length of the ending, 0, 1, 2 or 14, tells which round failed.
        EXPECT_EQ(Await(*h), TQzHiscores::kRequestDone) << int(ending.size());
        ASSERT_EQ(RequestCount(), before + 1);
        EXPECT_EQ(Last().target.rfind("/go/hiscore?lang=en&", 0), 0u) << Last().target;
    }
    // An empty file or another scheme: an address the HTTP client refuses.
    for (std::string address : {std::string(""), "ftp://127.0.0.1:" + std::to_string(mPort) + "/"}) {
        // The file exists even when its line is empty, so Make() does not replace it with the
        // working address.
        WriteServerFile(address + "\n");
        std::unique_ptr<TQzHiscores> h = Make();
        std::string message;
        // The request and the polling are both captured, so the test does not depend on which of
        // them logs the refusal.
        std::string log = Logged([&] {
            h->RequestCategoryInformation();
            EXPECT_EQ(Await(*h, &message), 2);
        });
        EXPECT_EQ(message, kUnable);
        EXPECT_NE(log.find("http: the address is refused"), std::string::npos) << log;
    }
    std::filesystem::remove("hiscoreserver.txt");
}

TEST_F(HiscoreServiceTest, WithoutAServerNothingIsSent) {
    // A build that names a server has one even without the file, and then the requests below could
    // reach it.
    if (std::string(QZ_HISCORE_SERVER).size()) {
        GTEST_SKIP() << "this build names a hiscore server";
    }
    std::filesystem::remove("hiscoreserver.txt");
    // Make() is not used, because it would write the server file.
    std::unique_ptr<TQzHiscores> h(new TQzHiscores(true));
    h->SetProperty(TQzHiscores::kUserName, "Ann");
    h->SetProperty(TQzHiscores::kGameModeTable, kTable);
    EXPECT_FALSE(h->HasServer());
    h->RecordScore(300, true, "", nullptr);
    std::string log = Logged([&] {
        h->RequestCategoryInformation();
        h->RequestScores(0);
        EXPECT_FALSE(h->SubmitData("Ann", "pw", true, TQzHiscores::kSubmitAll));
    });
    // One line for each of the three calls. The exact comparison also shows that nothing else was
    // logged.
    EXPECT_EQ(log, "HiScores: no hiscore server is configured\n"
                   "HiScores: no hiscore server is configured\n"
                   "HiScores: no hiscore server is configured\n");
    std::string message;
    // No transfer was started, yet the status is failed and not running, so a caller that polls
    // still gets an end and a message.
    EXPECT_EQ(Await(*h, &message), TQzHiscores::kRequestFailed);
    EXPECT_EQ(message, kUnable);
    EXPECT_FALSE(LocalTable(*h)->mRows[0].mSubmitted);
    EXPECT_FALSE(h->GetRememberedUserInfo(nullptr, nullptr));
    EXPECT_EQ(RequestCount(), 0);
}

}  // namespace
