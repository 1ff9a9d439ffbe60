/*
 * A report becomes finished text at the moment it is made and joins one list shared by the whole
 * process, from which it is later read by number or as one numbered string.
 */
#include "frontend/validate.h"

#include "platform/platform.h"

TValidate TValidate::sValidate;

void QZ_VALIDATE(bool condition, char const* format, ...) {
    // The condition is tested first, so a check that passes neither asks the platform nor formats
    // its text.
    if (condition || !TPlatform::IsEnabled(TPlatform::kCheatMode)) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    TValidate::sValidate.AddEntry(format, arguments);
    va_end(arguments);
}

void TValidate::AddEntry(str format, va_list arguments) {
    mEntries.push_back(str::getFormattedV(format.c_str(), arguments));
}

str TValidate::GetLog() {
    str log;
    for (size_t i = 0; i < mEntries.size(); ++i) {
        log += str::getFormatted("%d.) ", int(i));
        log += mEntries[i];
        log += "\n\n";
    }
    return log;
}

void TValidate::ClearLog() { mEntries.clear(); }

bool TValidate::IsEmpty() { return mEntries.empty(); }

int TValidate::GetNumEntries() { return int(mEntries.size()); }

str TValidate::GetEntry(int index) {
    if (index < 0 || size_t(index) >= mEntries.size()) {
        return str();
    }
    return mEntries[size_t(index)];
}

void TValidate::RemoveEntry(int index) {
    // A negative index is caught before the cast to size_t, which would turn it into a huge
    // number.
    if (index < 0 || size_t(index) >= mEntries.size()) {
        return;
    }
    mEntries.erase(mEntries.begin() + index);
}
