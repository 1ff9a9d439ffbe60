// Stand-ins for classes of later subsystems that the profile calls: the hiscore service and
// the game's drop button. Each has the real class's name and the interface the profile uses,
// and does nothing beyond holding or recording what it is given; the real classes replace
// them.
#pragma once

#include <map>

#include "base/str.h"
#include "ui/button.h"

// The hiscore service: records its construction flag and the properties it is given; no
// request ever runs.
class TQzHiscores {
public:
    enum EProperty { kUserName = 1, kGameModeTable = 2 };

    explicit TQzHiscores(bool flag) : mFlag(flag) {}

    void SetProperty(EProperty property, str value) { mProperties[property] = value; }
    // 0: no request is running.
    int GetServerRequestStatus(char* message, unsigned size, bool* flag);

    bool mFlag;
    std::map<int, str> mProperties;
};

// The game's drop button: a TButton with a class id of its own.
class TTextDropButton : public TButton {
public:
    static int ClassId();
    char const* GetTypeName() override { return "TTextDropButton"; }
    bool IsKindOf(int id) override { return id == ClassId() || TButton::IsKindOf(id); }
};

TWindow* TTextDropButtonDynamicCreate();
