// The host channel: components, token messages and the shared message block.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/exe_component.h"
#include "platform/process_queue.h"

namespace {

// Call does nothing, so a test sees just the effect of creating and destroying an item.
class TRecordingItem : public TEXEComponentItem {
public:
    explicit TRecordingItem(char const* name) : TEXEComponentItem(name) {}
    void Call(char const*, char const*, char const*, char const*, char const*) override {}
};

// A message block as a host would share it: the header, then room for messages.
struct TBlock {
    // The capacity goes into bytes 0 to 3 and the fill into bytes 4 to 7, so capacity must be at
    // least 8. The 0x5a filler keeps a missing NUL from passing unnoticed.
    explicit TBlock(int32_t capacity, uint32_t fill = TProcessQueue::kHeaderSize)
        : bytes(static_cast<size_t>(capacity), '\x5a') {
        memcpy(bytes.data(), &capacity, 4);
        memcpy(bytes.data() + 4, &fill, 4);
    }
    uint32_t Fill() const {
        uint32_t fill;
        memcpy(&fill, bytes.data() + 4, 4);
        return fill;
    }
    // The messages posted so far, each with its NUL.
    std::string Messages() const { return std::string(bytes.data() + 8, Fill() - 8); }

    // Queues and dispatchers write through a raw pointer into this buffer, so it must not be
    // resized or destroyed while one of them is in use.
    std::vector<char> bytes;
};

TEST(ExeComponent, WithoutADispatcherNothingRegistersOrIsSent) {
    ASSERT_EQ(TEXEComponentDispatch::gInstance, nullptr);
    {
        // The item's constructor and destructor both run here with gInstance null.
        TRecordingItem item("twoplayer");
        item.Idle();
    }
    TEXEComponentDispatch::Post("manager", "closeAll", nullptr, nullptr, nullptr);
    EXPECT_EQ(TEXEComponentDispatch::gInstance, nullptr);
}

TEST(ExeComponent, PostsSixTokenMessagesIntoTheBlock) {
    TBlock block(256);
    {
        // The dispatcher sets gInstance when built and clears it when destroyed. The messages
        // outlive it because they lie in the block.
        TEXEComponentDispatch dispatch(block.bytes.data());
        ASSERT_EQ(TEXEComponentDispatch::gInstance, &dispatch);
        TEXEComponentDispatch::Post("manager", "closeAll", nullptr, nullptr, nullptr);
        TEXEComponentDispatch::PostWithSrc("scores", "game", "a", "", "bc", nullptr);
    }
    EXPECT_EQ(TEXEComponentDispatch::gInstance, nullptr);
    // A token is eight hexadecimal digits of length, then the bytes. Post names no source, which
    // leaves "exe:" with length 4, and null arguments become 00000000.
    std::string const first =
        "00000007manager00000004exe:00000008closeAll000000000000000000000000";
    // The source joins the prefix as "exe:game", 8 bytes. An empty argument and a null one are
    // written alike.
    std::string const second =
        "00000006scores00000008exe:game00000001a0000000000000002bc00000000";
    EXPECT_EQ(block.Messages(), first + '\0' + second + '\0');
    // Here 8 + 67 + 1 + 65 + 1 = 142.
    EXPECT_EQ(block.Fill(), 8 + first.size() + 1 + second.size() + 1);
}

TEST(ExeComponent, TokensCountBytesInHexadecimal) {
    str out;
    // 26 is 0x1a; a decimal count would read 00000026.
    WriteToken(out, std::string(26, 'x').c_str());
    WriteToken(out, "");
    EXPECT_STREQ(out.c_str(), ("0000001a" + std::string(26, 'x') + "00000000").c_str());
}

TEST(ProcessQueue, MessageFitsOnlyWithRoomForItsNul) {
    std::string const message = "hello";
    {
        TBlock block(static_cast<int32_t>(8 + message.size() + 1));
        TProcessQueue queue(block.bytes.data());
        EXPECT_TRUE(queue.Post(message.c_str()));
        EXPECT_EQ(block.Fill(), block.bytes.size());
        EXPECT_EQ(block.Messages(), message + '\0');
        // The block is full at 14 of 14 bytes, and even an empty message needs one byte for its
        // NUL.
        EXPECT_FALSE(queue.Post(""));
    }
    {
        // 13 bytes, one too few for the NUL. The refused message must leave the block untouched.
        TBlock block(static_cast<int32_t>(8 + message.size()));
        std::vector<char> const before = block.bytes;
        TProcessQueue queue(block.bytes.data());
        EXPECT_FALSE(queue.Post(message.c_str()));
        EXPECT_EQ(block.bytes, before);
    }
    EXPECT_FALSE(TProcessQueue().Post(message.c_str()));
}

TEST(ProcessQueue, DamagedHeaderDropsTheMessage) {
    struct {
        int32_t capacity;
        uint32_t fill;
    } const cases[] = {{64, 4}, {-1, 8}, {4, 8}};
    for (auto const& c : cases) {
        TBlock block(64, c.fill);
        // The bad capacity is written afterwards, so the buffer really has 64 bytes; building the
        // block with -1 would ask for a huge vector.
        memcpy(block.bytes.data(), &c.capacity, 4);
        std::vector<char> const before = block.bytes;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(TProcessQueue(block.bytes.data()).Post("x"));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("damaged"), std::string::npos);
        EXPECT_EQ(block.bytes, before);
    }
}

TEST(ExeComponent, LaterRegistrationReplacesAndOnlyTheOwnerRemoves) {
    TBlock block(64);
    TEXEComponentDispatch dispatch(block.bytes.data());
    auto* first = new TRecordingItem("twoplayer");
    auto* second = new TRecordingItem("twoplayer");
    TRecordingItem other("lobby");
    ASSERT_EQ(dispatch.mItems.size(), 2u);
    EXPECT_EQ(dispatch.mItems["twoplayer"], second);

    // The entry now belongs to second, so the end of first must not remove it.
    delete first;
    EXPECT_EQ(dispatch.mItems["twoplayer"], second);
    dispatch.RemoveItem("lobby", second);
    EXPECT_EQ(dispatch.mItems["lobby"], &other);
    delete second;
    EXPECT_EQ(dispatch.mItems.count("twoplayer"), 0u);
    EXPECT_EQ(dispatch.mItems.size(), 1u);
}

}  // namespace
