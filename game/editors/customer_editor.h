// TCustomerEditor (window type "CustomerEditor"): the developers' editor of the customer types.
// It keeps the customer file as a document, shows one type at a time in the named windows of
// its screen script and writes the whole file as its "_loc" twin when it is destroyed; the
// game reads the twin in place of the file from the next level on.
#pragma once

#include <memory>

#include "base/str.h"
#include "lua/lua_bind.h"
#include "ui/window.h"

class TXmlNode;

class TCustomerEditor : public TWindow, public TLuaBoundObject {
public:
    // The file written, relative to the working directory (the resource folder).
    static char const* const kTwinPath;

    TCustomerEditor();
    ~TCustomerEditor() override;
    TCustomerEditor(TCustomerEditor const&) = delete;
    TCustomerEditor& operator=(TCustomerEditor const&) = delete;

    static int ClassId();
    char const* GetTypeName() override { return "TCustomerEditor"; }
    bool IsKindOf(int id) override { return id == ClassId() || TWindow::IsKindOf(id); }
    using TWindow::Init;
    void PostChildrenInit(TWindowStyle& style) override;
    void Draw() override {}
    bool OnTaskAnimate() override;

    // The Lua functions.
    void IncrementCustomer(int step, bool record);
    void NewCustomer(str id);
    void DeleteCustomer();

    void InitCustomer();
    void RecordCustomer();
    // Writes the document as the twin; false when there is nothing to write or the write failed.
    bool SaveData();

    // The text of the named text window below the editor, else below the top modal window.
    str GetWindowText(str name);
    int GetCurrentCustomer() const { return mCurrentCustomer; }
    int GetCustomerCount() const;

private:
    TXmlNode* DataRoot() const;
    // The customer element at the current position, null when there is none.
    TXmlNode* CurrentNode() const;
    TWindow* FindValueWindow(str const& name);
    void SetValFromNode(TXmlNode* node, char const* element, str const& window);
    void SetNodeFromVal(TXmlNode* node, char const* element, str const& window);
    void GetInteractionType(TXmlNode* node);
    void SetInteractionType(TXmlNode* node);
    bool IsOn(char const* button);
    void SetOn(char const* button, bool on);

    std::unique_ptr<TXmlNode> mDocument;
    int mCurrentCustomer;
};
