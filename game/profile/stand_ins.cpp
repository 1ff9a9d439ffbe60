#include "profile/stand_ins.h"

char const* const TRestaurantInfo::kDefaultCareerScoreTable = "zarnoby-pellmoor_career";
TRestaurantInfo* TRestaurantInfo::sInstance = nullptr;

TRestaurantInfo* TRestaurantInfo::GetInstance() {
    if (!sInstance) {
        sInstance = new TRestaurantInfo();
    }
    return sInstance;
}

void TRestaurantInfo::Release() {
    delete sInstance;
    sInstance = nullptr;
}

TRestaurantInfo::~TRestaurantInfo() {
    for (TRestaurantSetup* entry : mRestaurants) {
        delete entry;
    }
}

bool TRestaurantInfo::GetNextRestaurant(iterator* it, TRestaurantSetup** out) {
    if (!it || *it == mRestaurants.end()) {
        return false;
    }
    if (out) {
        *out = **it;
    }
    ++*it;
    return true;
}

TRestaurantSetup* TRestaurantInfo::GetRestaurant(str name) {
    for (TRestaurantSetup* entry : mRestaurants) {
        if (entry->mName == name) {
            return entry;
        }
    }
    return nullptr;
}

str TRestaurantInfo::GetTutorialRestaurantName() {
    return mRestaurants.empty() ? str("") : mRestaurants.front()->mName;
}

int TQzHiscores::GetServerRequestStatus(char* message, unsigned size, bool* flag) {
    if (message && size > 0) {
        message[0] = 0;
    }
    if (flag) {
        *flag = false;
    }
    return 0;
}

TWindow* TTextDropButtonDynamicCreate() { return new TTextDropButton(); }

int TTextDropButton::ClassId() {
    static int const sId = qzNewWindowClassId(&TTextDropButtonDynamicCreate);
    return sId;
}
