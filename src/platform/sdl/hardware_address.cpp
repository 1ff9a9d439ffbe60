// Hardware address of the primary network interface on Linux, from the kernel's folders.
// Provides: qzReadHardwareAddress. The primary interface is the one of the default route in
//   <proc>/net/route (the lowest metric when there are several), else the first
//   non-loopback interface of <sys>/class/net in name order; its address is read from
//   <sys>/class/net/NAME/address.
// Leaves out: the registry of Ethernet controllers of the Mac (there is none here). An
//   interface whose address is not six bytes, or is all zero, is passed over.
#include "base/identifiers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int kAddressBytes = 6;
// "aa:bb:cc:dd:ee:ff"
constexpr size_t kAddressTextLength = kAddressBytes * 3 - 1;
constexpr unsigned long kRouteUp = 0x1;        // RTF_UP
constexpr unsigned long kIfaceLoopback = 0x8;  // IFF_LOOPBACK

// A name read from a file becomes a path component: it must not leave the interface folder.
bool IsSafeInterfaceName(std::string const& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool ReadFirstLine(std::string const& path, std::string& line) {
    std::ifstream in(path);
    if (!in || !std::getline(in, line)) {
        return false;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return true;
}

bool ReadInterfaceAddress(std::string const& sysRoot, std::string const& name,
                          unsigned char address[kAddressBytes]) {
    if (!IsSafeInterfaceName(name)) {
        return false;
    }
    std::string text;
    if (!ReadFirstLine(sysRoot + "/class/net/" + name + "/address", text) ||
        text.size() != kAddressTextLength) {
        return false;
    }
    unsigned char bytes[kAddressBytes];
    bool anySet = false;
    for (int i = 0; i < kAddressBytes; ++i) {
        int hi = HexDigit(text[i * 3]);
        int lo = HexDigit(text[i * 3 + 1]);
        if (hi < 0 || lo < 0 || (i + 1 < kAddressBytes && text[i * 3 + 2] != ':')) {
            return false;
        }
        bytes[i] = static_cast<unsigned char>(hi * 16 + lo);
        anySet = anySet || bytes[i] != 0;
    }
    if (!anySet) {
        return false;
    }
    memcpy(address, bytes, kAddressBytes);
    return true;
}

// The interface of the up default route with the lowest metric, or "" when there is none.
std::string DefaultRouteInterface(std::string const& procRoot) {
    std::ifstream in(procRoot + "/net/route");
    std::string line;
    if (!in || !std::getline(in, line)) {  // the header line
        return std::string();
    }
    std::string best;
    unsigned long bestMetric = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refs, use, metric, mask;
        if (!(fields >> iface >> destination >> gateway >> flags >> refs >> use >> metric >>
              mask)) {
            continue;
        }
        if (destination != "00000000" || mask != "00000000" ||
            !(strtoul(flags.c_str(), nullptr, 16) & kRouteUp)) {
            continue;
        }
        unsigned long m = strtoul(metric.c_str(), nullptr, 10);
        if (best.empty() || m < bestMetric) {
            best = iface;
            bestMetric = m;
        }
    }
    return best;
}

bool IsLoopback(std::string const& sysRoot, std::string const& name) {
    std::string flags;
    if (ReadFirstLine(sysRoot + "/class/net/" + name + "/flags", flags)) {
        return (strtoul(flags.c_str(), nullptr, 16) & kIfaceLoopback) != 0;
    }
    return name == "lo";
}

}  // namespace

bool qzReadHardwareAddress(char const* procRoot, char const* sysRoot,
                           unsigned char address[6]) {
    std::string sys = sysRoot ? sysRoot : "";
    std::string route = DefaultRouteInterface(procRoot ? procRoot : "");
    if (!route.empty() && ReadInterfaceAddress(sys, route, address)) {
        return true;
    }

    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(sys + "/class/net", error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (std::string const& name : names) {
        if (!IsLoopback(sys, name) && ReadInterfaceAddress(sys, name, address)) {
            return true;
        }
    }
    return false;
}
