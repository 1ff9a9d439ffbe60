// Sound decoding on real Ogg Vorbis files: tones made by sox and oggenc at several rates, the
// freedesktop sound theme's files, and damaged copies; oggdec decodes each independently.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/file.h"
#include "sound/sound.h"
#include "support/file_fixture.h"
#include "support/ogg_tools.h"

namespace {

// Puts audio files on disk, maps logical names to them in TFile::mResourceMap, loads them with
// TSound::Get and compares the decoded bytes with what oggdec makes of the same file. The first
// two tests drive the read, seek, tell and close callbacks directly, on a disk file and a memory
// file alike. Damaged, cut and unusable files follow, and the last test reads decoded sound back
// through TMemSpooler.
std::string const kThemeFolder = "/usr/share/sounds/freedesktop/stereo/";

// Builds on the file layer's fixture and plays nothing; a test needs only a mapped name and
// TSound::Get.
class SoundDecodeTest : public FileLayerTest {
protected:
    // A logical name for a file on disk.
    static void Name(std::string const& name, std::string const& path) {
        TFile::mResourceMap[str(name.c_str())] = path.c_str();
    }

    // A failed tone is recorded but does not stop the test, and the path is returned either way.
    std::string Tone(std::string const& leaf, int rate, int channels, double seconds) {
        std::string path = Path(leaf);
        EXPECT_TRUE(qztest::MakeTone(path, rate, channels, seconds)) << leaf;
        return path;
    }

    // The length is passed explicitly because PCM holds zero bytes, which would end a C string
    // early.
    static std::string Pcm(boost::shared_ptr<TSound> const& sound) {
        TSoundData const& data = *sound->GetData();
        return std::string(reinterpret_cast<char const*>(data.mSamples.get()), data.mLength);
    }

    // Every byte from the decoded length to the end of the buffer, spare bytes included.
    static bool TailIsZero(TSoundData const& data) {
        // The buffer must reach four bytes past mCapacity. With mLength 100 and mCapacity 120,
        // bytes 100 to 123 are checked.
        for (int i = data.mLength; i < data.mCapacity + 4; ++i) {
            if (data.mSamples[i] != 0) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(SoundDecodeTest, ReadCallbackHandsBackPartialElements) {
    Write("ten.bin", "0123456789");
    // The cast only satisfies the parameter type. The bytes belong to a string literal and must
    // not be written, so the file is opened for reading only.
    TFile::AddMemoryFile("memory.bin", const_cast<char*>("0123456789"), 10);
    for (char const* name : {"::ten.bin", "memory.bin"}) {
        SCOPED_TRACE(name);
        TFile* file = qz_open(name, kFileRead);
        ASSERT_NE(file, nullptr);
        char buffer[16] = {};
        // Fifteen bytes are asked for and ten are there. The result counts whole elements, as
        // fread does: three of 3 bytes, which makes 9.
        EXPECT_EQ(qz_read_func(buffer, 3, 5, file), 3u);
        EXPECT_EQ(std::string(buffer, 9), "012345678");
        // The tenth byte went back to the file.
        EXPECT_EQ(qz_tell_func(file), 9);
        // Only the returned tenth byte is left, so four elements of one byte yield one.
        EXPECT_EQ(qz_read_func(buffer, 1, 4, file), 1u);
        EXPECT_EQ(buffer[0], '9');
        EXPECT_EQ(qz_read_func(buffer, 0, 4, file), 0u);
        EXPECT_EQ(qz_close_func(file), 0);
    }
    TFile::AddMemoryFile("memory.bin", nullptr, 0);
    EXPECT_EQ(qz_tell_func(nullptr), -1);
    // A TFile that was never opened answers -1, just as a null pointer does.
    TFile closed;
    EXPECT_EQ(qz_tell_func(&closed), -1);
}

TEST_F(SoundDecodeTest, SeekCallbackFailsWhereTheSeekCannotLand) {
    Write("ten.bin", "0123456789");
    TFile::AddMemoryFile("memory.bin", const_cast<char*>("0123456789"), 10);
    struct Case {
        long long offset;
        int whence;
        int result;
        long position;  // where the file is afterwards, from position 4
    };
    // Each row starts at position 4 of a 10-byte file. Moving by 3 lands on 7; moving by -5 would
    // land on -1, so it fails and the position stays 4. Position 10, the end itself, is allowed,
    // but 11 is not. 7 is no valid whence, and the last row would overflow when added to 4, so it
    // must fail instead of wrapping round.
    Case const cases[] = {
        {2, SEEK_SET, 0, 2},   {3, SEEK_CUR, 0, 7},        {-2, SEEK_END, 0, 8},
        {0, SEEK_END, 0, 10},  {-5, SEEK_CUR, -1, 4},      {-1, SEEK_SET, -1, 4},
        {11, SEEK_SET, -1, 4}, {1, SEEK_END, -1, 4},       {0, 7, -1, 4},
        {0x7fffffffffffffffLL, SEEK_CUR, -1, 4},
    };
    for (char const* name : {"::ten.bin", "memory.bin"}) {
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(name) + " offset " + std::to_string(c.offset) + " whence " +
                         std::to_string(c.whence));
            // Opened afresh for each row, so that one seek cannot shift the starting point of the
            // next.
            TFile* file = qz_open(name, kFileRead);
            ASSERT_NE(file, nullptr);
            qz_seek(file, 4, kSeekStart);
            EXPECT_EQ(qz_seek_func(file, c.offset, c.whence), c.result);
            EXPECT_EQ(qz_tell_func(file), c.position);
            qz_close(file);
        }
    }
    TFile::AddMemoryFile("memory.bin", nullptr, 0);
    EXPECT_EQ(qz_seek_func(nullptr, 0, SEEK_SET), -1);
}

TEST_F(SoundDecodeTest, TonesDecodeAsOggdecDecodesThem) {
    struct Case {
        int rate;
        int channels;
        double seconds;
    };
    Case const cases[] = {{8000, 1, 0.3},  {11025, 1, 0.25}, {22050, 2, 0.2},
                          {44100, 1, 0.2}, {44100, 2, 0.5},  {48000, 2, 0.15}};
    for (Case const& c : cases) {
        std::string leaf = "tone" + std::to_string(c.rate) + "_" + std::to_string(c.channels) +
                           ".ogg";
        SCOPED_TRACE(leaf);
        std::string path = Tone(leaf, c.rate, c.channels, c.seconds);
        Name("audio/" + leaf, path);
        std::string expected = qztest::DecodeWithOggdec(path);
        // With nothing from oggdec there is no reference to compare with, so the test stops here.
        ASSERT_FALSE(expected.empty());

        boost::shared_ptr<TSound> sound = TSound::Get(("audio/" + leaf).c_str(), true, 1000);
        ASSERT_TRUE(sound);
        TSoundData const& data = *sound->GetData();
        EXPECT_EQ(data.mRate, c.rate);
        EXPECT_EQ(data.mChannels, c.channels);
        EXPECT_NEAR(data.mDuration, c.seconds, 0.001);
        EXPECT_EQ(data.mLength, static_cast<int>(expected.size()));
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole buffers of binary
        // sound.
        EXPECT_TRUE(Pcm(sound) == expected);
        // A tenth of a second to spare, left silent; the decoder is closed.
        int frameBytes = 2 * c.channels;
        // For 44100 Hz stereo a frame is 4 bytes and a tenth of a second is 4410 frames, so the
        // spare room should be 17640 bytes, give or take 4. The one frame of slack absorbs
        // rounding, as at 11025 Hz, where the integer division gives 1102 frames.
        int spare = data.mCapacity - data.mLength;
        EXPECT_GE(spare, c.rate / 10 * frameBytes - frameBytes);
        EXPECT_LE(spare, c.rate / 10 * frameBytes + frameBytes);
        EXPECT_TRUE(TailIsZero(data));
        EXPECT_EQ(data.mDecoder, nullptr);
    }
}

TEST_F(SoundDecodeTest, SoundThemeFilesDecodeAsOggdecDecodesThem) {
    for (char const* leaf : {"bell.oga", "complete.oga", "message.oga", "dialog-warning.oga"}) {
        SCOPED_TRACE(leaf);
        std::string path = kThemeFolder + leaf;
        // The engine plays only names with ".ogg" in them.
        Name("theme/" + std::string(leaf) + ".ogg", path);
        boost::shared_ptr<TSound> sound =
            TSound::Get(("theme/" + std::string(leaf) + ".ogg").c_str(), true, 1000);
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->GetData()->mRate, 44100);
        EXPECT_EQ(sound->GetData()->mChannels, 2);
        std::string expected = qztest::DecodeWithOggdec(path);
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(Pcm(sound) == expected);
        EXPECT_TRUE(TailIsZero(*sound->GetData()));
    }
}

TEST_F(SoundDecodeTest, AGapInTheStreamIsSkippedAndTheRestDecoded) {
    // Eight seconds make the file long enough to span more than six pages, so the middle one holds
    // audio and not headers.
    std::string whole = Tone("long.ogg", 44100, 2, 8.0);
    std::vector<std::string> pages = qztest::OggPages(mRoot.ReadFile("long.ogg"));
    // Headers take the first pages; drop one from the middle of the audio.
    ASSERT_GT(pages.size(), 6u);
    std::string damaged;
    for (size_t i = 0; i < pages.size(); ++i) {
        // With 9 pages, page 4 is left out. The other pages stay intact, so the decoder meets a
        // jump in the page sequence and not corrupt data.
        if (i != pages.size() / 2) {
            damaged += pages[i];
        }
    }
    Write("gap.ogg", damaged);
    Name("audio/gap.ogg", Path("gap.ogg"));
    std::string expected = qztest::DecodeWithOggdec(Path("gap.ogg"));
    ASSERT_FALSE(expected.empty());
    // Shows that the dropped page really cost some sound; otherwise the test would only repeat a
    // normal decode.
    ASSERT_LT(expected.size(), qztest::DecodeWithOggdec(whole).size());

    testing::internal::CaptureStderr();
    boost::shared_ptr<TSound> sound = TSound::Get("audio/gap.ogg", true, 1000);
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(sound);
    EXPECT_NE(log.find("OGG file has a gap, skipped: audio/gap.ogg"), std::string::npos) << log;
    // A stereo frame of 16-bit samples takes 4 bytes, so even after a gap the sound must end on a
    // whole frame.
    EXPECT_EQ(sound->GetData()->mLength % 4, 0);
    EXPECT_TRUE(Pcm(sound) == expected);
    EXPECT_TRUE(TailIsZero(*sound->GetData()));
}

TEST_F(SoundDecodeTest, ACutOffFileDecodesWhatIsThere) {
    Tone("cut.ogg", 22050, 2, 4.0);
    std::string bytes = mRoot.ReadFile("cut.ogg");
    // Overwrites the tone with its first two thirds. The cut goes by bytes, so it can fall inside
    // a page.
    Write("cut.ogg", bytes.substr(0, bytes.size() * 2 / 3));
    Name("audio/cut.ogg", Path("cut.ogg"));
    boost::shared_ptr<TSound> sound = TSound::Get("audio/cut.ogg", true, 1000);
    ASSERT_TRUE(sound);
    std::string expected = qztest::DecodeWithOggdec(Path("cut.ogg"));
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(Pcm(sound) == expected);
    EXPECT_LT(sound->GetData()->mLength, sound->GetData()->mCapacity);
    EXPECT_TRUE(TailIsZero(*sound->GetData()));
}

TEST_F(SoundDecodeTest, FailuresGiveNullAndSayWhy) {
    // The file exists but holds no Ogg data, which leads to the message about opening and not the
    // one about a missing file.
    Write("garbage.ogg", std::string(4000, 'x'));
    Name("audio/garbage.ogg", Path("garbage.ogg"));
    // The file is really there, so its silent failure comes from the name having no .ogg in it.
    Write("noise.wav", "RIFF");
    Name("audio/noise.wav", Path("noise.wav"));
    struct Case {
        char const* name;
        char const* log;
    };
    // The order of rows matters: the last one expects silence because the row before it has
    // already logged the failure. The differing group does not bring the message back, and the
    // logged names come without their options.
    Case const cases[] = {
        {"", ""},
        {"audio/noise.wav", ""},
        {"audio/missing.ogg?group=1001", "OGG file not found: audio/missing.ogg\n"},
        {"audio/garbage.ogg", "OGG file could not be opened: audio/garbage.ogg\n"},
        // Asked for again, it fails again without a second line.
        {"audio/garbage.ogg?group=7", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(TSound::Get(c.name, true, 1000));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
    }
}

TEST_F(SoundDecodeTest, SpoolerReadsThePcmInPieces) {
    // A tenth of a second at 8000 Hz mono is about 800 frames or 1600 bytes, well over the 100
    // needed below.
    std::string path = Tone("short.ogg", 8000, 1, 0.1);
    Name("audio/short.ogg", path);
    boost::shared_ptr<TSound> sound = TSound::Get("audio/short.ogg", true, 1000);
    ASSERT_TRUE(sound);
    std::string pcm = Pcm(sound);
    int length = sound->GetData()->mLength;
    ASSERT_GT(length, 100);

    TMemSpooler spooler(sound->GetData(), 0);
    EXPECT_FLOAT_EQ(spooler.GetLength(), static_cast<float>(sound->GetData()->mDuration));
    // Filled with z, so a zero found after the sound must have been written by the spooler.
    std::vector<char> buffer(length + 50, 'z');
    unsigned int filled = 0;
    EXPECT_TRUE(spooler.StreamToBuffer(100, buffer.data(), &filled, false));
    EXPECT_EQ(filled, 100u);
    EXPECT_EQ(std::string(buffer.data(), 100), pcm.substr(0, 100));
    // Past the end without loop: the rest is zero and the spooler says so.
    EXPECT_FALSE(spooler.StreamToBuffer(length, buffer.data(), &filled, false));
    // Only bytes of sound are counted, not the zeros after them. With a length of 1600, the first
    // read took 100, so this one reports 1500.
    EXPECT_EQ(filled, static_cast<unsigned>(length - 100));
    EXPECT_EQ(std::string(buffer.data(), filled), pcm.substr(100));
    EXPECT_EQ(buffer[filled], 0);
    // With loop it wraps to the start and fills the buffer.
    spooler.SetPosition(static_cast<float>(sound->GetData()->mDuration));
    // The position may rest exactly at the end; it wraps only when the next looping read comes.
    EXPECT_EQ(spooler.GetPosition(), length);
    EXPECT_TRUE(spooler.StreamToBuffer(40, buffer.data(), &filled, true));
    EXPECT_EQ(filled, 40u);
    EXPECT_EQ(std::string(buffer.data(), 40), pcm.substr(0, 40));
    // Positions start whole frames.
    spooler.SetPosition(0.0625f);
    // 0.0625 s at 8000 Hz is frame 500, and a mono frame takes 2 bytes, so the byte position is
    // 1000.
    EXPECT_EQ(spooler.GetPosition(), 500 * 2);
    spooler.SetPosition(-3.0f);
    // A negative time is clamped to the start.
    EXPECT_EQ(spooler.GetPosition(), 0);

    boost::weak_ptr<TSoundData> data = sound->GetData();
    sound.reset();
    EXPECT_TRUE(data.expired());
    // The spooler does not keep the data alive. Once the sound is gone even a looping read fails,
    // and the length drops to zero.
    EXPECT_FALSE(spooler.StreamToBuffer(10, buffer.data(), &filled, true));
    EXPECT_FLOAT_EQ(spooler.GetLength(), 0.0f);
}

}  // namespace
