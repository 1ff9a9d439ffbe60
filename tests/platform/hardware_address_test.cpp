/*
 * Checks how a hardware address is chosen from the Linux route table and the network interface
 * files, using made-up proc and sys trees in a scratch folder. A test describes interfaces and
 * routes through TMachine, whose Read passes both folders to qzReadHardwareAddress and turns the
 * six bytes into text. The expected choice is the interface of the default route with the lowest
 * metric. If that gives no usable address, the first non-loopback interface by name is taken, and
 * if none is left the read fails.
 */
#include "base/identifiers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

char const kRouteHeader[] =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// Addresses are written as the kernel prints them on a little-endian machine: "0000A8C0" is
// 192.168.0.0. In the flags, bit 1 means the route is up and bit 2 that it uses a gateway.
std::string Route(std::string const& iface, char const* destination, char const* flags,
                  int metric, char const* mask) {
    return iface + "\t" + destination + "\t0100A8C0\t" + flags + "\t0\t0\t" +
           std::to_string(metric) + "\t" + mask + "\t0\t0\t0\n";
}

// A zero destination with a zero mask matches every address, which makes the route a default one.
std::string DefaultRoute(std::string const& iface, int metric = 100) {
    return Route(iface, "00000000", "0003", metric, "00000000");
}

// A /proc and /sys pair in a scratch folder.
class TMachine {
public:
    void Interface(std::string const& name, std::string const& address,
                   char const* flags = "0x1003") {
        // An empty address leaves the file out altogether, as opposed to writing a blank one.
        if (!address.empty()) {
            mDir.WriteFile("sys/class/net/" + name + "/address", address + "\n");
        }
        mDir.WriteFile("sys/class/net/" + name + "/flags", std::string(flags) + "\n");
    }
    void Routes(std::string const& rows) {
        mDir.WriteFile("proc/net/route", kRouteHeader + rows);
    }
    void File(std::string const& name, std::string const& bytes) { mDir.WriteFile(name, bytes); }

    // The address read, as text, or "" when none is found.
    std::string Read() const {
        unsigned char a[6] = {};
        if (!qzReadHardwareAddress(mDir.Join("proc").c_str(), mDir.Join("sys").c_str(), a)) {
            return "";
        }
        // Six pairs of digits and five colons make 17 characters, plus the NUL.
        char text[18];
        snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", a[0], a[1], a[2], a[3],
                 a[4], a[5]);
        return text;
    }

private:
    qztest::TempDir mDir;
};

TEST(HardwareAddress, DefaultRouteInterfaceComesFirst) {
    TMachine m;
    m.Interface("lo", "00:00:00:00:00:00", "0x9");
    m.Interface("eth0", "00:1a:2b:3c:4d:5e");
    m.Interface("wlan0", "A4:B1:C2:D3:E4:F5");
    // eth0 comes first both in the table and by name, but its row covers just one subnet, so wlan0
    // must win. Its capital digits come back in lower case.
    m.Routes(Route("eth0", "0000A8C0", "0001", 100, "00FFFFFF") + DefaultRoute("wlan0"));
    EXPECT_EQ(m.Read(), "a4:b1:c2:d3:e4:f5");
}

TEST(HardwareAddress, LowestMetricOfSeveralDefaultRoutesWins) {
    TMachine m;
    m.Interface("eth0", "02:00:00:00:00:01");
    m.Interface("wlan0", "02:00:00:00:00:02");
    m.Interface("wwan0", "02:00:00:00:00:03");
    // The best route stands second, so taking the first row would fail. The last row has metric 1
    // but flags 0002, without the up bit.
    m.Routes(DefaultRoute("wlan0", 600) + DefaultRoute("eth0", 100) +
             DefaultRoute("wwan0", 700) +
             // a route that is down does not count, whatever its metric
             Route("wwan0", "00000000", "0002", 1, "00000000"));
    EXPECT_EQ(m.Read(), "02:00:00:00:00:01");
}

TEST(HardwareAddress, FallsBackToFirstNonLoopbackInterfaceByName) {
    TMachine noRoutes;
    noRoutes.Interface("lo", "00:00:00:00:00:00", "0x9");
    // Sorts before eth0, so a check for the name "lo" alone would pick it; 0x9 contains the
    // loopback bit 0x8.
    noRoutes.Interface("aloop", "0a:0a:0a:0a:0a:0a", "0x9");  // loopback by its flags
    noRoutes.Interface("wlan0", "02:00:00:00:00:02");
    noRoutes.Interface("eth1", "02:00:00:00:00:11");
    // Added last, so the order of creation cannot explain the result.
    noRoutes.Interface("eth0", "02:00:00:00:00:10");
    EXPECT_EQ(noRoutes.Read(), "02:00:00:00:00:10");

    // The default route leads to a tunnel without a hardware address.
    TMachine tunnel;
    tunnel.Interface("tun0", "");
    tunnel.Interface("eth0", "02:00:00:00:00:10");
    tunnel.Routes(DefaultRoute("tun0"));
    EXPECT_EQ(tunnel.Read(), "02:00:00:00:00:10");

    // Only a host route, no default route.
    TMachine hostOnly;
    hostOnly.Interface("enp3s0", "02:00:00:00:00:20");
    hostOnly.Interface("wlp2s0", "02:00:00:00:00:30");
    // Metric 0 would beat any default route, but the destination is not zero, so the row must be
    // ignored and the name order decides.
    hostOnly.Routes(Route("wlp2s0", "0000A8C0", "0001", 0, "00FFFFFF"));
    EXPECT_EQ(hostOnly.Read(), "02:00:00:00:00:20");
}

TEST(HardwareAddress, UnusableAddressesArePassedOver) {
    std::vector<std::string> const bad = {
        "00:00:00:00:00:00",                                // no address
        "00:1a:2b:3c:4d",                                    // too short
        "00:1a:2b:3c:4d:5e:6f",                              // too long
        "80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03",  // not six bytes
        "00-1a-2b-3c-4d-5e",                                 // wrong separators
        "0g:1a:2b:3c:4d:5e",                                 // not hexadecimal
        "",
    };
    for (std::string const& text : bad) {
        SCOPED_TRACE(text);
        TMachine m;
        // Written directly because Interface would skip the file for the empty text. eth0 has the
        // default route and also sorts first, so its address must be refused by the route lookup
        // and by the fallback.
        m.File("sys/class/net/eth0/address", text + "\n");
        m.Interface("eth1", "02:00:00:00:00:11");
        m.Routes(DefaultRoute("eth0"));
        EXPECT_EQ(m.Read(), "02:00:00:00:00:11");
    }
}

TEST(HardwareAddress, RouteNamesCannotLeaveTheInterfaceFolder) {
    TMachine m;
    m.File("sys/elsewhere/address", "06:06:06:06:06:06\n");
    m.Interface("eth0", "02:00:00:00:00:10");
    // Joined to sys/class/net, the first name would reach the file written above and yield
    // 06:06:06:06:06:06. The ".." row has the lower metric, so it is preferred unless such names
    // are refused.
    m.Routes(DefaultRoute("../../elsewhere") + DefaultRoute("..", 1));
    EXPECT_EQ(m.Read(), "02:00:00:00:00:10");
}

TEST(HardwareAddress, NothingToReadIsAFailure) {
    // Neither the proc nor the sys folder exists here.
    TMachine empty;
    EXPECT_EQ(empty.Read(), "");

    TMachine loopbackOnly;
    loopbackOnly.Interface("lo", "00:00:00:00:00:00", "0x9");
    // Leaves a table with its header row and no routes.
    loopbackOnly.Routes("");
    EXPECT_EQ(loopbackOnly.Read(), "");

    TMachine damagedRoutes;
    // Control bytes, blank lines and a row of bare tabs must be passed over. With loopback as the
    // one interface, the fallback cannot supply an address either.
    damagedRoutes.File("proc/net/route", "\x01\x02garbage\n\n\t\t\n");
    damagedRoutes.Interface("lo", "00:00:00:00:00:00", "0x9");
    EXPECT_EQ(damagedRoutes.Read(), "");
}

}  // namespace
