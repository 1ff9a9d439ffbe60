/*
 * Moves customer values between an XML document held in memory and the text windows and buttons of
 * a screen, one customer element at a time. The constructor parses the file and binds the Lua
 * functions, and PostChildrenInit fills the windows with the first type. mCurrentCustomer ties the
 * two sides together: it is an index among the customer elements, and both showing and recording
 * go through CurrentNode to resolve it. Edits stay in the windows until RecordCustomer copies them
 * into the document, so recording has to come before the index moves. The destructor records once
 * more and writes the file.
 */
#include "editors/customer_editor.h"

#include <vector>

#include "base/debug.h"
#include "editors/editor_lists.h"
#include "files/file.h"
#include "files/xml_node.h"
#include "frontend/lua_functions.h"
#include "levels/downloads.h"
#include "levels/level_manager.h"
#include "people/customer_settings.h"
#include "ui/button.h"
#include "ui/text.h"
#include "ui/window_manager.h"

// Reading builds its twin name from TCustomerSettings::kCustomerFile instead, so both must lead to
// the same file for saved types to come back.
char const* const TCustomerEditor::kTwinPath = "assets/config/customer.xml_loc";

namespace {

// Ties a window name to the child element whose text it shows. Both are looked up exactly as spelt
// here, and the two spellings often differ, as with "graphicval0" and "graphicType".
struct TField {
    char const* window;
    char const* element;
};

// The windows of a type's values and their elements, in the order shown and recorded.
TField const kFields[] = {
    {"customername", "id"},
    {"graphicval0", "graphicType"},
    {"graphicval1", "graphicOverride1"},
    {"graphicval2", "graphicOverride2"},
    {"graphicval3", "graphicOverride3"},
    {"graphicval4", "graphicOverride4"},
    {"graphicval5", "graphicOverride5"},
    {"graphicval6", "graphicOverride6"},
    {"timemood", "timeMood"},
    {"colormood", "colorMood"},
    {"basetip", "baseTip"},
    {"moodtip", "moodTip"},
    {"dessertmood", "dessertMood"},
    {"loveeffect", "loveEffect"},
    {"specialchance", "specialChance"},
    {"numMeals", "numMeals"},
    {"leavePenaltyMultiplier", "leavePenaltyMultiplier"},
    {"spillchance", "spillChance"},
    {"spilltimer", "spillTimer"},
    {"noiserate", "noiseRate"},
    {"noiserangex", "noiseRangeX"},
    {"noiserangey", "noiseRangeY"},
    {"noisemood", "noiseMood"},
    {"noiseeffect", "noiseEffect"},
    {"waitingmadms", "waiting_MadMS"},
    {"decidingdurationms", "deciding_DurationMS"},
    {"readyhappyms", "ready_HappyMS"},
    {"readymadms", "ready_MadMS"},
    {"orderedhappyms", "ordered_HappyMS"},
    {"orederedmadms", "ordered_MadMS"},
    {"eatingdurationms", "eating_DurationMS"},
    {"checkhappyms", "check_HappyMS"},
    {"checkmadms", "check_MadMS"},
    {"snackhappyms", "snack_HappyMS"},
    {"snackmadms", "snack_MadMS"},
    {"specialhappyms", "special_HappyMS"},
    {"specialmadms", "special_MadMS"},
    {"orderdesserthappyms", "orderdessert_HappyMS"},
    {"orderdessertmadms", "orderdessert_MadMS"},
    {"eatingdessertdurationms", "eatingdessert_DurationMS"},
};

// The interaction buttons by code.
char const* const kInteractions[] = {"nonoise",  "cellphone", "smoochers", "celebrity",
                                     "boyflirt", "girlflirt", "baby",      "primadonna"};
// Must equal the length of kInteractions, because GetInteractionType checks a code from the file
// against it before indexing the table.
int const kNumInteractions = 8;

// The order in which showing a type turns the buttons off.
char const* const kOffOrder[] = {"cellphone", "smoochers", "celebrity",  "boyflirt",
                                 "girlflirt", "baby",      "primadonna", "nonoise"};

// Lists the customer children in document order, which is what gives mCurrentCustomer its meaning.
// The pointers lead into the document, so take a new list after a child is deleted. A null root
// gives an empty list, which lets callers pass DataRoot() unchecked.
std::vector<TXmlNode*> Customers(TXmlNode* root) {
    std::vector<TXmlNode*> found;
    if (!root) {
        return found;
    }
    // The walk's position is kept in the node itself, so it has to be rewound first or a second
    // walk would go on from where the last one stopped.
    root->ResetChildren();
    str name;
    TXmlNode* child = nullptr;
    while (root->GetNextChild(&name, &child)) {
        if (name == "customer") {
            found.push_back(child);
        }
    }
    return found;
}

// The twin wins over the plain file, so an editing session goes on from the last save. The name is
// static because the returned pointer must outlive the call.
char const* CustomerFile() {
    static str const twin = str(TCustomerSettings::kCustomerFile) + "_loc";
    return TFile::Exists(twin) ? twin.c_str() : TCustomerSettings::kCustomerFile;
}

}  // namespace

namespace {
TWindow* TCustomerEditorCreate() { return new TCustomerEditor(); }
}  // namespace

int TCustomerEditor::ClassId() {
    static int const sId = qzNewWindowClassId(&TCustomerEditorCreate);
    return sId;
}

// Loads and binds only; the values are shown later, from PostChildrenInit. A file without a
// dataroot leaves a working but empty editor: the count is 0, CurrentNode gives null and SaveData
// writes nothing.
TCustomerEditor::TCustomerEditor() : mDocument(new TXmlNode()), mCurrentCustomer(0) {
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->AddWindowType("GraphicsWindow", TGraphicsWindow::ClassId());
    }
    mDocument->ParseFile(CustomerFile());
    if (!DataRoot()) {
        WriteDbg("Customer editor: %s holds no customer types", CustomerFile());
    }
    if (lua_State* L = WindowScriptState()) {
        lua_pushdirectclosure(L, this, &TCustomerEditor::IncrementCustomer);
        SetLuaGlobal(L, "IncrementCustomer");
        lua_pushdirectclosure(L, this, &TCustomerEditor::NewCustomer);
        SetLuaGlobal(L, "NewCustomer");
        lua_pushdirectclosure(L, this, &TCustomerEditor::DeleteCustomer);
        SetLuaGlobal(L, "DeleteCustomer");
    }
}

// The type on screen has to be recorded first, or its latest edits would be missing from the file.
// Child windows are still reachable here because the TWindow destructor runs after this body.
TCustomerEditor::~TCustomerEditor() {
    RecordCustomer();
    SaveData();
}

void TCustomerEditor::PostChildrenInit(TWindowStyle& style) {
    InitCustomer();
    TWindow::PostChildrenInit(style);
}

bool TCustomerEditor::OnTaskAnimate() {
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        manager->InvalidateScreen();
    }
    return true;
}

TXmlNode* TCustomerEditor::DataRoot() const { return mDocument->GetChild("dataroot"); }

int TCustomerEditor::GetCustomerCount() const { return int(Customers(DataRoot()).size()); }

// The index is resolved anew on each call, so it is checked against the document as it now stands,
// after types were added or deleted. The index -1 that marks an empty list gives null.
TXmlNode* TCustomerEditor::CurrentNode() const {
    std::vector<TXmlNode*> customers = Customers(DataRoot());
    if (mCurrentCustomer < 0 || size_t(mCurrentCustomer) >= customers.size()) {
        return nullptr;
    }
    return customers[size_t(mCurrentCustomer)];
}

// The windows live below the editor; while the editor's screen closes they may no longer be
// below the top modal window, which is where the screen utilities look.
TWindow* TCustomerEditor::FindValueWindow(str const& name) {
    if (TWindow* below = GetChildWindow(name, -1)) {
        return below;
    }
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindow* top = manager ? manager->GetTopModalWindow() : nullptr;
    return top ? top->GetChildWindow(name, -1) : nullptr;
}

str TCustomerEditor::GetWindowText(str name) {
    TText* text = GetCast<TText>(FindValueWindow(name));
    return text ? text->GetText() : str("");
}

bool TCustomerEditor::IsOn(char const* button) {
    TButton* found = GetCast<TButton>(FindValueWindow(button));
    return found && found->IsOn();
}

void TCustomerEditor::SetOn(char const* button, bool on) {
    if (TButton* found = GetCast<TButton>(FindValueWindow(button))) {
        found->SetOn(on);
    }
}

void TCustomerEditor::SetValFromNode(TXmlNode* node, char const* element, str const& window) {
    TText* text = GetCast<TText>(FindValueWindow(window));
    if (!text) {
        return;
    }
    TXmlNode* value = node->GetChild(element);
    // A missing element blanks the window, so that the text of the type shown before does not
    // linger and get recorded into this one.
    text->SetText(value ? value->GetContent() : str(""));
}

// Creates the element when the type lacks it, so recording gives a type the full set of elements
// even if the file held only some. A window that is not found reads as empty text, and the element
// then becomes empty.
void TCustomerEditor::SetNodeFromVal(TXmlNode* node, char const* element, str const& window) {
    TXmlNode* value = node->GetChild(element);
    if (!value) {
        value = node->CreateChild(element);
    }
    value->SetContent(GetWindowText(window).c_str());
}

// Shows the stored code as one lit button: code 3 turns all eight off and then "celebrity" on. A
// missing element counts as 0, "nonoise". A code outside 0 to 7 leaves all of them off, which
// SetInteractionType would record as 0.
void TCustomerEditor::GetInteractionType(TXmlNode* node) {
    TXmlNode* value = node->GetChild("interaction");
    int code = value ? value->GetContent().to_int() : 0;
    for (char const* button : kOffOrder) {
        SetOn(button, false);
    }
    if (code >= 0 && code < kNumInteractions) {
        SetOn(kInteractions[code], true);
    }
}

void TCustomerEditor::SetInteractionType(TXmlNode* node) {
    // Later buttons win: the baby over every other kind.
    int code = IsOn("cellphone") ? 1 : 0;
    // Codes in rising priority, since the last one found on is kept. With "primadonna" (7) and
    // "celebrity" (3) both on, the code becomes 7 and then 3, so 3 is stored. "nonoise" is not
    // asked about, because 0 is what remains when no other button is on.
    static int const kOverrides[] = {7, 2, 3, 4, 5, 6};
    for (int kind : kOverrides) {
        if (IsOn(kInteractions[kind])) {
            code = kind;
        }
    }
    TXmlNode* value = node->GetChild("interaction");
    if (!value) {
        value = node->CreateChild("interaction");
    }
    value->SetContent(str::getFormatted("%d", code).c_str());
}

// With no current type the windows are left as they are and keep the text of the last type shown.
void TCustomerEditor::InitCustomer() {
    TXmlNode* node = CurrentNode();
    if (!node) {
        return;
    }
    for (TField const& field : kFields) {
        SetValFromNode(node, field.element, field.window);
    }
    GetInteractionType(node);
}

// Writes whatever the windows show into the type at mCurrentCustomer, so the index must still be
// that of the type on screen. Without a current type it does nothing.
void TCustomerEditor::RecordCustomer() {
    TXmlNode* node = CurrentNode();
    if (!node) {
        return;
    }
    for (TField const& field : kFields) {
        SetNodeFromVal(node, field.element, field.window);
    }
    SetInteractionType(node);
}

// Steps through the types and wraps at both ends: with five types, step 1 from 4 gives 0 and step
// -1 from 0 gives 4. An overshoot lands on the end itself and is not carried over, so step 3 from
// 4 also gives 0. Pass record as false when the windows do not belong to the type at the current
// index.
void TCustomerEditor::IncrementCustomer(int step, bool record) {
    if (record) {
        RecordCustomer();
    }
    int count = GetCustomerCount();
    mCurrentCustomer += step;
    // With no type left there is no position: a later new type must not take the windows'
    // stale values when it is recorded.
    if (count == 0) {
        mCurrentCustomer = -1;
    } else if (mCurrentCustomer < 0) {
        mCurrentCustomer = count - 1;
    } else if (mCurrentCustomer >= count) {
        mCurrentCustomer = 0;
    }
    InitCustomer();
}

// Adds a type and offers the values of the type named "default" as its starting point. Those
// values are only put in the windows; they reach the new element at the next RecordCustomer. With
// no such type, the windows show the new element itself, which has just its id.
void TCustomerEditor::NewCustomer(str id) {
    if (TXmlNode* root = DataRoot()) {
        root->CreateChild("customer")->CreateChild("id")->SetContent(id.c_str());
    }
    // The index still points at the type on screen, so its edits are kept before the windows are
    // refilled.
    RecordCustomer();
    // Stepping back from 0 wraps to the last type, which is taken to be the one just created. This
    // relies on CreateChild adding at the end.
    mCurrentCustomer = 0;
    IncrementCustomer(-1, false);
    int created = mCurrentCustomer;
    std::vector<TXmlNode*> customers = Customers(DataRoot());
    for (size_t i = 0; i < customers.size(); ++i) {
        TXmlNode* name = customers[i]->GetChild("id");
        if (name && name->GetContent() == "default") {
            // Borrows the index to show the default type, then puts it back. With types default,
            // a, b and a new c, the index goes 3, 0, 3, so the next recording goes into c.
            mCurrentCustomer = int(i);
            InitCustomer();
            mCurrentCustomer = created;
            if (TText* field = GetCast<TText>(FindValueWindow("customername"))) {
                // The windows now hold the id "default"; without this the new type would be
                // recorded under that name.
                field->SetText(id);
            }
            break;
        }
    }
}

// Nothing is recorded on the way, because the windows still hold the deleted type's values and
// would overwrite the type that moved into its place. Deleting index 2 shows index 1; deleting
// index 0 shows the last type left.
void TCustomerEditor::DeleteCustomer() {
    if (TXmlNode* root = DataRoot()) {
        if (TXmlNode* node = CurrentNode()) {
            root->DeleteChild(node);
        }
    }
    IncrementCustomer(-1, false);
}

bool TCustomerEditor::SaveData() {
    TXmlNode* root = DataRoot();
    if (!root) {
        return false;
    }
    // Only the dataroot element is turned into text, so the XML declaration is put in front by
    // hand.
    str text = str("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + root->AsString();
    if (!WriteLevelFile(kTwinPath, text)) {
        WriteDbg("Customer editor: the customer types were not saved to %s", kTwinPath);
        return false;
    }
    // The twin must be found by the next list and the next level at once.
    ScanForResources(false, true);
    return true;
}
