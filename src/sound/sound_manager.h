// The sound manager: the one owner of every sound stream, with the master volume and a volume
// per sound type, pausing for the game and for the application leaving the foreground, and
// the main thread's poll that turns finished streams into restarts, chained starts and
// completion notices.
// Provides: TSoundManager over one sound output (the SDL audio device unless another is
//   given) and its mixer, both made by Init.
// Leaves out: delayed stops (StopStreamDelayed does nothing; nothing asks for one).
#pragma once

#include <cstddef>

#include <boost/shared_ptr.hpp>

class TClock;
class TSoundMixer;
class TSoundOutput;
class TSoundStream;
struct TSoundManagerData;

class TSoundManager {
public:
    // Sound types that mean "every type" where a type is asked for.
    static constexpr int kAllTypes = -1;

    // Plays through the SDL audio device.
    TSoundManager();
    // Plays through the given output, which it owns.
    explicit TSoundManager(TSoundOutput* output);
    // Releases every stream, without calling completion callbacks, then closes the output.
    virtual ~TSoundManager();
    TSoundManager(TSoundManager const&) = delete;
    TSoundManager& operator=(TSoundManager const&) = delete;

    // The first call starts the manager's clock and opens the output; always true. Streams
    // cannot start before it, and the poll does nothing.
    bool Init();
    bool IsInitialized() const { return mInitialized; }
    bool IsShuttingDown() const { return mShuttingDown; }
    // Whether the application is in the foreground.
    bool IsActive() const { return mActive; }

    // Master volume x the type's volume; the master volume alone for a type without one.
    float GetVolume(int type);
    void SetTypeVolume(int type, float volume);
    void SetVolume(float volume);
    void UpdateAllVolumes();
    void SetStreamVolume(boost::shared_ptr<TSoundStream> stream);

    // Deactivating puts every stream under system pause; activating lifts it and re-applies
    // every volume. An unchanged value does nothing.
    void AppActivate(bool active);
    // Every stream of the type, or every stream for kAllTypes; a resume re-applies volumes.
    void PauseAllSounds(bool pause, int type);

    // Takes shared ownership of a new stream and appends it.
    void RegisterStream(TSoundStream* stream);
    // Lets go of the stream's entry, if it has one.
    void StopStream(boost::shared_ptr<TSoundStream> stream);
    void StopStreamDelayed(boost::shared_ptr<TSoundStream> stream);

    // The main thread's poll, from the event pump.
    void HandleNotifications();

    // Null until Init, and when the output could not be opened.
    TSoundMixer* GetMixer();
    TClock* GetClock();
    size_t GetStreamCount() const;

private:
    TSoundManagerData* mData;
    bool mInitialized;
    bool mShuttingDown;
    bool mActive;
};
