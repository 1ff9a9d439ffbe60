// The identity of this machine and of what it makes: the hardware fingerprint, GUIDs and the
// 16-character computer id.
#pragma once

#include "base/str.h"

// Reads the six bytes of the primary network interface's hardware address, in network order,
// from the system folders below procRoot and sysRoot ("/proc" and "/sys" on a running system).
// False when no address can be read. Implemented by the platform layer.
bool qzReadHardwareAddress(char const* procRoot, char const* sysRoot, unsigned char address[6]);

// The folders GetHardwareFingerprint reads below; "/proc" and "/sys" until changed.
void qzSetHardwareRoots(str const& procRoot, str const& sysRoot);

// The hardware address in the low six bytes (first in memory), the top two bytes 0. On failure
// the variable is left untouched and false is returned.
bool GetHardwareFingerprint(long long& fingerprint);

// Four 32-bit values: the fingerprint's low and high halves, the time in seconds and one value
// of rand().
void qzGenerateGUID(long* words);
// The same four values as 32 lower-case hexadecimal digits.
str qzGenerateGUIDStr();

// 16 characters from 0x40 to 0x5F, the same on every call on one machine.
str qzGetComputerId();
