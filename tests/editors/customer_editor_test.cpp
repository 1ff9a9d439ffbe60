// The customer editor on a scratch copy of the demo: showing and recording one type, stepping,
// creating and deleting types, and the twin it writes when it closes, as the game reads it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "editor_fixture.h"
#include "editors/customer_editor.h"
#include "editors/editor_lists.h"
#include "people/customer_settings.h"
#include "ui/button.h"

namespace {

using qztest::EditorTest;

// The twin's path inside the asset folder. The tests read it from disk after closing the editor,
// and its absence means that nothing was written.
char const kTwin[] = "config/customer.xml_loc";

// Works the editor through its named child windows, as a user would: Type and Set change a field
// or button, Shows and On read one. A change made this way stays in the window until the type
// shown is recorded, by a step with true, by NewCustomer or by closing. Tests that look at the
// twin therefore call CloseAll first.
class CustomerEditorTest : public EditorTest {
protected:
    TCustomerEditor* OpenCustomerEditor() {
        TWindow* modal = Open("DoModal('scripts/editors/customereditor.lua')");
        TCustomerEditor* editor = TWindow::GetCast<TCustomerEditor>(Find(modal, "customereditorwindow"));
        // A fatal assertion cannot be used in a function that returns a value, so this one lets
        // the test go on and the callers check for null themselves.
        EXPECT_NE(editor, nullptr);
        return editor;
    }
    // Replaces the whole customer file, so a test sees just the types it lists, at indices in that
    // order. The rescan must come before the editor is opened.
    void WriteCustomers(std::string const& body) {
        mPlatform.WriteAsset("config/customer.xml", "<dataroot>" + body + "</dataroot>");
        mPlatform.Rescan();
    }
    static void Type(TWindow* editor, char const* name, std::string const& text) {
        TText* field = TWindow::GetCast<TText>(Find(editor, name));
        // A failure here leaves this helper only; the calling test carries on.
        ASSERT_NE(field, nullptr) << name;
        field->SetText(text.c_str());
    }
    static std::string Shows(TCustomerEditor* editor, char const* name) {
        return S(editor->GetWindowText(name));
    }
    static bool On(TWindow* editor, char const* name) {
        TButton* button = TWindow::GetCast<TButton>(Find(editor, name));
        // A button that is not found reads as off.
        return button && button->IsOn();
    }
    static void Set(TWindow* editor, char const* name, bool on) {
        TButton* button = TWindow::GetCast<TButton>(Find(editor, name));
        ASSERT_NE(button, nullptr) << name;
        button->SetOn(on);
    }
    // The "customer" element of a file text whose id is the one given, "" when none.
    static std::string Customer(std::string const& text, std::string const& id) {
        // Goes from one opening tag to the next and compares the id inside each block. Starting
        // the next search at at + 1 steps past the present match, without which the loop would
        // find it forever.
        for (size_t at = text.find("<customer>"); at != std::string::npos;
             at = text.find("<customer>", at + 1)) {
            std::string block = text.substr(at, text.find("</customer>", at) - at);
            if (Value(block, "id") == id) {
                return block;
            }
        }
        return "";
    }
};

TEST_F(CustomerEditorTest, SteppingWrapsAndShowsEachTypeWhole) {
    TCustomerEditor* editor = OpenCustomerEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Shows(editor, "customername"), "villager");
    EXPECT_EQ(Shows(editor, "graphicval0"), "caveman");
    EXPECT_EQ(Shows(editor, "graphicval2"), "cavewoman");
    EXPECT_EQ(Shows(editor, "graphicval3"), "");
    // Fields hold text, not numbers, so the decimals count: this value shows as "9000.0", while a
    // type whose file says 5 shows "5".
    EXPECT_EQ(Shows(editor, "orederedmadms"), "9000.0");
    EXPECT_EQ(Shows(editor, "eatingdessertdurationms"), "4000.0");
    EXPECT_TRUE(On(editor, "nonoise"));

    int count = editor->GetCustomerCount();
    // With just two types, a step back and a step forward from the first would land on the same
    // one.
    ASSERT_GT(count, 2);
    // From index 0, -1 wraps to count - 1, and the following +1 wraps back to 0.
    editor->IncrementCustomer(-1, false);
    EXPECT_EQ(editor->GetCurrentCustomer(), count - 1);
    std::string last = Shows(editor, "customername");
    EXPECT_NE(last, "villager");
    editor->IncrementCustomer(1, false);
    EXPECT_EQ(Shows(editor, "customername"), "villager");
    editor->IncrementCustomer(1, false);
    EXPECT_EQ(Shows(editor, "customername"), "hunter");
}

TEST_F(CustomerEditorTest, InteractionButtonsShowAndRecordTheCode) {
    WriteCustomers("<customer><id>quiet</id></customer>"
                   "<customer><id>loud</id><interaction>3</interaction></customer>"
                   "<customer><id>odd</id><interaction>9</interaction></customer>");
    // A screen whose eight buttons are toggles, so that several can be on at once.
    std::string script = "MakeDialog({ name = 'toggles', CustomerEditor({ name = 'customereditorwindow',"
                         " w = 800, h = 600, TextEdit({ name = 'customername', w = 100, h = 20 }),";
    // The positions agree with the codes checked below: nonoise is 0, celebrity 3 and baby 6.
    for (char const* name : {"nonoise", "cellphone", "smoochers", "celebrity", "boyflirt",
                             "girlflirt", "baby", "primadonna"}) {
        script += std::string(" Button({ name = '") + name + "', type = kToggle, w = 20, h = 20 }),";
    }
    script += " }) })";
    mPlatform.WriteAsset("scripts/editors/toggles.lua", script);
    mPlatform.Rescan();
    TWindow* modal = Open("DoModal('scripts/editors/toggles.lua')");
    TCustomerEditor* editor = TWindow::GetCast<TCustomerEditor>(Find(modal, "customereditorwindow"));
    ASSERT_NE(editor, nullptr);
    // No interaction shows "nonoise" and records 0.
    EXPECT_TRUE(On(editor, "nonoise"));
    // True records the type being left before stepping, so "quiet" gets its 0 here from the
    // nonoise button.
    editor->IncrementCustomer(1, true);
    EXPECT_TRUE(On(editor, "celebrity"));
    EXPECT_FALSE(On(editor, "nonoise"));
    // A code without a button leaves all eight off.
    editor->IncrementCustomer(1, false);
    for (char const* name : {"nonoise", "cellphone", "smoochers", "celebrity", "boyflirt",
                             "girlflirt", "baby", "primadonna"}) {
        EXPECT_FALSE(On(editor, name)) << name;
    }
    // The baby wins over the cellphone.
    Set(editor, "cellphone", true);
    Set(editor, "baby", true);
    // Records 6 for "odd" in place of its 9, then wraps to "quiet". Closing records the type
    // shown, which is "quiet" again, so its value stays 0.
    editor->IncrementCustomer(1, true);
    CloseAll();

    std::string twin = OnDisk(kTwin);
    EXPECT_EQ(Value(Customer(twin, "quiet"), "interaction"), "0");
    EXPECT_EQ(Value(Customer(twin, "loud"), "interaction"), "3");
    EXPECT_EQ(Value(Customer(twin, "odd"), "interaction"), "6");
}

TEST_F(CustomerEditorTest, RecordingCreatesEveryValueInOrderAndTheFileIsDeclaredAndEscaped) {
    WriteCustomers("<customer><id>bare</id></customer>");
    TCustomerEditor* editor = OpenCustomerEditor();
    ASSERT_NE(editor, nullptr);
    Type(editor, "basetip", "7.5");
    // Renames the type through its id field. No step follows, so closing has to record both edits.
    Type(editor, "customername", "a<b&c");
    CloseAll();

    std::string twin = OnDisk(kTwin);
    // A search backwards from position 0 can match at the very start and nowhere else, so 0 means
    // that the text begins with the declaration.
    EXPECT_EQ(twin.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u) << twin;
    EXPECT_NE(twin.find("a&lt;b&amp;c"), std::string::npos) << twin;
    EXPECT_EQ(Value(twin, "baseTip"), "7.5");
    EXPECT_EQ(Value(twin, "graphicOverride6"), "");
    // Every element, in the order of the windows: the art before the overrides.
    size_t at = 0;
    for (char const* element : {"id", "graphicType", "graphicOverride1", "graphicOverride6",
                                "timeMood", "numMeals", "leavePenaltyMultiplier", "noiseEffect",
                                "waiting_MadMS", "ordered_MadMS", "eatingdessert_DurationMS",
                                "interaction"}) {
        // Each search begins at the previous match, so an element that stands too early is not
        // found. Leaving out the closing bracket lets the name match an empty self-closed element
        // too.
        size_t found = twin.find(std::string("<") + element, at);
        ASSERT_NE(found, std::string::npos) << element << "\n" << twin;
        at = found;
    }
    // The game reads the escaped id back as typed.
    TCustomerSettings settings;
    EXPECT_EQ(settings.GetNumTypes(), 1);
    EXPECT_FLOAT_EQ(settings.CreateCustomerDefinition("a<b&c").baseTip, 7.5f);
}

TEST_F(CustomerEditorTest, NewTypesStartFromTheDefaultType) {
    WriteCustomers("<customer><id>first</id><baseTip>1</baseTip></customer>"
                   "<customer><id>default</id><graphicType>caveman</graphicType>"
                   "<baseTip>5</baseTip><interaction>6</interaction></customer>");
    TCustomerEditor* editor = OpenCustomerEditor();
    ASSERT_NE(editor, nullptr);
    // Typed into "first" and not recorded by the test: NewCustomer has to record it before it
    // shows the new type, which the twin confirms at the end.
    Type(editor, "moodtip", "2");
    editor->NewCustomer("newcomer");
    // The new type is appended, so after indices 0 and 1 it becomes 2.
    EXPECT_EQ(editor->GetCurrentCustomer(), 2);
    EXPECT_EQ(Shows(editor, "customername"), "newcomer");
    EXPECT_EQ(Shows(editor, "basetip"), "5");
    EXPECT_EQ(Shows(editor, "graphicval0"), "caveman");
    EXPECT_TRUE(On(editor, "baby"));
    // The next recording writes the default's values into the new type.
    editor->IncrementCustomer(1, true);
    EXPECT_EQ(Shows(editor, "customername"), "first");
    CloseAll();

    std::string twin = OnDisk(kTwin);
    std::string created = Customer(twin, "newcomer");
    EXPECT_EQ(Value(created, "baseTip"), "5");
    EXPECT_EQ(Value(created, "graphicType"), "caveman");
    EXPECT_EQ(Value(created, "interaction"), "6");
    // The type shown before the new one kept its edit; the default is untouched.
    EXPECT_EQ(Value(Customer(twin, "first"), "moodTip"), "2");
    EXPECT_EQ(Value(Customer(twin, "default"), "baseTip"), "5");
}

TEST_F(CustomerEditorTest, WithoutADefaultANewTypeStartsEmpty) {
    // Uses the demo's own customer file, in contrast to the test above, which writes one with a
    // type called "default".
    TCustomerEditor* editor = OpenCustomerEditor();
    ASSERT_NE(editor, nullptr);
    int count = editor->GetCustomerCount();
    editor->NewCustomer("blank");
    EXPECT_EQ(editor->GetCustomerCount(), count + 1);
    EXPECT_EQ(Shows(editor, "customername"), "blank");
    EXPECT_EQ(Shows(editor, "basetip"), "");
    EXPECT_EQ(Shows(editor, "graphicval0"), "");
}

TEST_F(CustomerEditorTest, DeletingStepsBackAndTheLastDeletionLeavesNewWorking) {
    WriteCustomers("<customer><id>one</id></customer><customer><id>two</id></customer>"
                   "<customer><id>three</id></customer>");
    TCustomerEditor* editor = OpenCustomerEditor();
    ASSERT_NE(editor, nullptr);
    // Removing index 0 leaves "two" and "three"; stepping back from 0 wraps to the last, "three".
    // Removing that one steps back to "two" at index 0.
    editor->DeleteCustomer();
    EXPECT_EQ(Shows(editor, "customername"), "three");
    editor->DeleteCustomer();
    EXPECT_EQ(Shows(editor, "customername"), "two");
    editor->DeleteCustomer();
    EXPECT_EQ(editor->GetCustomerCount(), 0);
    EXPECT_EQ(editor->GetCurrentCustomer(), -1);
    // With the index at -1 there is nothing to record or to step to. Both calls must leave the
    // editor usable, so that the next new type gets index 0.
    editor->RecordCustomer();
    editor->IncrementCustomer(1, true);
    editor->NewCustomer("again");
    EXPECT_EQ(editor->GetCurrentCustomer(), 0);
    EXPECT_EQ(Shows(editor, "customername"), "again");
    CloseAll();
    std::string twin = OnDisk(kTwin);
    EXPECT_EQ(Customer(twin, "one"), "");
    EXPECT_EQ(Customer(twin, "three"), "");
    EXPECT_NE(Customer(twin, "again"), "");
}

TEST_F(CustomerEditorTest, AMissingFileShowsNothingAndWritesNothing) {
    // The empty text stands for a file that does not exist, the other for one that can be read but
    // has no dataroot.
    for (char const* text : {"", "<nothing/>"}) {
        SCOPED_TRACE(text);
        if (*text) {
            WriteCustomers("");
            mPlatform.WriteAsset("config/customer.xml", text);
        } else {
            std::filesystem::remove(mPlatform.AssetPath("config/customer.xml"));
        }
        mPlatform.Rescan();
        testing::internal::CaptureStderr();
        TCustomerEditor* editor = OpenCustomerEditor();
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(editor, nullptr);
        EXPECT_NE(err.find("customer.xml"), std::string::npos) << err;
        EXPECT_EQ(Shows(editor, "customername"), "");
        editor->IncrementCustomer(1, true);
        // Without a dataroot there is no place for a new type, so the count stays 0 and closing
        // must not create a twin.
        editor->NewCustomer("ghost");
        EXPECT_EQ(editor->GetCustomerCount(), 0);
        EXPECT_EQ(Shows(editor, "customername"), "");
        CloseAll();
        EXPECT_FALSE(Exists(kTwin));
    }
}

TEST_F(CustomerEditorTest, TheGameReadsTheEditedTypesFromTheTwin) {
    TCustomerEditor* editor = OpenCustomerEditor();
    ASSERT_NE(editor, nullptr);
    editor->IncrementCustomer(1, false);
    ASSERT_EQ(Shows(editor, "customername"), "hunter");
    Type(editor, "basetip", "42.5");
    // Also records the new tip of "hunter", which would otherwise be lost when the fields change
    // to the new type.
    editor->NewCustomer("tester");
    Type(editor, "graphicval0", "caveman");
    Type(editor, "graphicval1", "cavekid");
    Type(editor, "graphicval2", "cavewoman");
    Type(editor, "timemood", "1.0");
    CloseAll();
    // Stops here without a twin, since the settings read below are meant to come from it.
    ASSERT_TRUE(Exists(kTwin));

    TCustomerSettings settings;
    EXPECT_FLOAT_EQ(settings.CreateCustomerDefinition("hunter").baseTip, 42.5f);
    // Field 0 is the graphic type itself, so fields 1 and 2 make two overrides, stored from index
    // 0.
    EXPECT_EQ(settings.GetNumGraphicOverrides("tester"), 2);
    TCustomerDef tester = settings.CreateCustomerDefinition("tester");
    EXPECT_STREQ(tester.graphicType, "caveman");
    EXPECT_STREQ(tester.graphicOverride[0], "cavekid");
    EXPECT_STREQ(tester.graphicOverride[1], "cavewoman");

    // The next list of customer types reads the twin at once.
    TCustomerWindow list;
    // No rescan is made after closing, so the list has to find the new twin without one.
    list.BuildGameList();
    std::vector<str> const& items = list.GetItems();
    EXPECT_NE(std::find(items.begin(), items.end(), str("tester")), items.end());
}

TEST_F(CustomerEditorTest, AWriteThatFailsHalfWayKeepsTheOldTwin) {
    // Four types with 3000 characters each make more than 12000 bytes, well past the 4096 allowed
    // below, so the write starts and then fails.
    std::string padding(3000, 'x');
    std::string body;
    for (int i = 0; i < 4; ++i) {
        body += "<customer><id>t" + std::to_string(i) + "</id><graphicType>" + padding +
                "</graphicType></customer>";
    }
    WriteCustomers(body);
    // Puts an old twin in place, whose bytes must be the same after the failed save.
    mPlatform.WriteAsset(kTwin, "<dataroot>" + body + "</dataroot>");
    mPlatform.Rescan();
    std::string const before = OnDisk(kTwin);

    TCustomerEditor* editor = OpenCustomerEditor();
    ASSERT_NE(editor, nullptr);
    Type(editor, "basetip", "3");
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Lowers the soft limit alone; the hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 4096;
    // Going past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write return an error that the editor can report.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    bool saved = editor->SaveData();
    std::string err = testing::internal::GetCapturedStderr();
    // The limit and the handler hold for the whole process, so both are put back before the
    // checks. The limit goes first, so that no write meets it with the default handler back in
    // place.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_NE(err.find("customer.xml_loc"), std::string::npos) << err;
    EXPECT_EQ(OnDisk(kTwin), before);
    int files = 0;
    for (auto const& entry :
         std::filesystem::directory_iterator(mPlatform.AssetPath("config"))) {
        files += entry.path().filename().string().rfind("customer", 0) == 0 ? 1 : 0;
    }
    // The customer file and its twin; a partly written file left behind under a name that starts
    // with "customer" would make three.
    EXPECT_EQ(files, 2);
}

}  // namespace
