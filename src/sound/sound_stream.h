// One sound being output: a voice of the mixer that plays one sound's whole PCM buffer.
// Provides: TSoundStream with the flags by which the sound manager loops, chains, pauses and
//   finishes it; the end of its buffer is reported by the output through one atomic done flag,
//   which only the main thread reads and clears.
// Leaves out: pausing in the middle of a buffer (a resumed stream starts its buffer again from
//   the beginning, as the output it stands in for did) and delayed kills (they do nothing).
#pragma once

#include <atomic>

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_array.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

class TPlatform;
class TSoundInstance;
class TSoundManager;
class TSoundMixer;
class TStreamNotify;
class TStreamSpooler;
struct TSoundVoice;

class TSoundStream : public boost::enable_shared_from_this<TSoundStream> {
public:
    // The platform must have a sound manager: the stream registers with it, and the manager
    // owns it from then on. The spooler is owned; the notify target is held weakly.
    TSoundStream(TPlatform* platform, TStreamSpooler* spooler, bool loop, int type,
                 boost::shared_ptr<TStreamNotify> notify);
    virtual ~TSoundStream();
    TSoundStream(TSoundStream const&) = delete;
    TSoundStream& operator=(TSoundStream const&) = delete;

    // Opens the voice and describes the buffer; false when the sound manager is not
    // initialized or the sound is gone. A voice that cannot be had is not an error: the
    // stream then plays nothing and never finishes. The ratio is not consulted.
    bool Init(int rate, int channels, int bits, float ratio);
    // Clears done and plays the buffer from its first frame; while the application is in the
    // background the start waits for it to come back. The flag is not consulted.
    void Play(bool flag);
    // The game's pause; resuming starts the buffer again from its beginning.
    void Pause(bool pause);
    // The pause while the application is in the background; it never lifts the game's pause.
    void SystemPause(bool pause);
    // Clamped to 0..1; the output level is 256 x volume x volume.
    void SetVolume(float volume);
    // Silences the stream and, unless delayed, ends it now: its completion notice is sent
    // before this returns.
    void Kill(bool delayed);
    // The stream to start when this one has played.
    bool SetNextSoundInfo(TSoundStream* next);
    // The output's completion routine: sets the stream's done flag. Runs off the main thread.
    static void SoundCallback(void* stream);

    bool IsDone() const { return mDone.load(std::memory_order_acquire); }
    bool IsLooping() const { return mLoop; }
    bool IsPaused() const { return mPaused; }
    bool IsSystemPaused() const { return mSystemPaused; }
    bool HasVoice() const { return mChannel.mVoice != nullptr; }
    int GetType() const { return mType; }
    float GetVolume() const { return mChannel.mVolume; }
    boost::shared_ptr<TSoundStream> GetNextSound() const { return mNext.lock(); }
    boost::shared_ptr<TStreamNotify> GetNotify() const { return mNotify.lock(); }
    boost::shared_ptr<TSoundInstance> GetInstance() const { return mInstance.lock(); }
    TSoundManager* GetSoundManager() const;

    void SetInstance(boost::shared_ptr<TSoundInstance> const& instance) { mInstance = instance; }
    // Forgets the notify target, so that no notice is sent for this stream.
    void ClearNotify() { mNotify.reset(); }
    // The completion notice, once: the instance that still plays this stream has ended by the
    // time its callback hears of it.
    void DeliverNotice();

private:
    // The buffer as handed to the voice.
    struct TBuffer {
        boost::shared_array<unsigned char> mSamples;
        int mChannels = 0;
        int mRate = 0;
        int mFrames = 0;
        int mBits = 0;
    };
    struct TChannel {
        TBuffer mHeader;
        TSoundMixer* mMixer = nullptr;
        TSoundVoice* mVoice = nullptr;
        // 0, or kNoVoice when the voice could not be opened.
        int mResult = 0;
        float mVolume = 1.0f;
        bool mStarted = false;
        // Play came while the application was in the background.
        bool mDeferred = false;
    };
    static constexpr int kNoVoice = -1;

    // Step 3 of Play: the volume, then the buffer, when the sound is still there.
    void Start();
    void StartBuffer();
    void StopBuffer();

    TPlatform* mPlatform;
    TStreamSpooler* mSpooler;
    boost::weak_ptr<TStreamNotify> mNotify;
    TChannel mChannel;
    boost::weak_ptr<TSoundInstance> mInstance;
    std::atomic<bool> mDone;
    int mType;
    bool mLoop;
    bool mPaused;
    bool mSystemPaused;
    // Not owned: the manager owns every stream.
    boost::weak_ptr<TSoundStream> mNext;
};
