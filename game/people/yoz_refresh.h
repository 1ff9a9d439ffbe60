// After the textures were lost the platform runs its refresh listeners: this one dresses its
// waitress again.
#pragma once

#include "base/task.h"

class TYoz;

class TYozRefresh : public TTask {
public:
    explicit TYozRefresh(TYoz* yoz) : mYoz(yoz) {}
    bool DoTask() override;

private:
    TYoz* mYoz;
};
