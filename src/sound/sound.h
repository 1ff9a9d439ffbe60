// Sounds: Ogg Vorbis files decoded once into 16-bit PCM in memory, shared by name and sound
// type, and played as instances that loop, chain the next piece without a gap and report
// their end on the main thread.
//
// Sound types: 0 button sounds, 1000 effects, 1001 music, 1002 environment; a name may set
// its type with the option "group=" after a question mark ("a.ogg?group=1002").
#pragma once

#include <cstddef>
#include <set>

#include <boost/shared_array.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/smart_ptr/owner_less.hpp>
#include <boost/weak_ptr.hpp>

#include "base/str.h"
#include "files/asset.h"

class TFile;
class TSound;
class TSoundCallBack;
class TSoundInstance;
class TSoundStream;
struct OggVorbis_File;

// The target a stream reports its end to, once, when it has finished or is destroyed.
class TStreamNotify {
public:
    virtual ~TStreamNotify() {}
    virtual void StreamFinished(TSoundStream* stream) = 0;
};

class TSoundData;

// The source of a stream's samples.
class TStreamSpooler {
public:
    virtual ~TStreamSpooler() {}
    // Fills up to bytes of the buffer from the read position; false at the end without loop.
    virtual bool StreamToBuffer(int bytes, void* buffer, unsigned int* filled, bool loop) = 0;
    virtual void SetPosition(float seconds) = 0;
    virtual float GetLength() = 0;
    virtual void Destroy() {}
    virtual void Reset() {}
    // The sound data it reads; empty when it reads none or the sound is gone.
    virtual boost::shared_ptr<TSoundData> GetData() const {
        return boost::shared_ptr<TSoundData>();
    }
};

// Reads a sound's PCM in memory. It holds the data weakly: it never keeps a sound alive.
class TMemSpooler : public TStreamSpooler {
public:
    TMemSpooler(boost::shared_ptr<TSoundData> const& data, int position);

    bool StreamToBuffer(int bytes, void* buffer, unsigned int* filled, bool loop) override;
    // A byte offset that starts a whole frame, within the decoded PCM.
    void SetPosition(float seconds) override;
    float GetLength() override;
    void Destroy() override { delete this; }
    boost::shared_ptr<TSoundData> GetData() const override { return mData.lock(); }

    int GetPosition() const { return mPosition; }

private:
    boost::weak_ptr<TSoundData> mData;
    int mPosition;
};

// What a sound holds: its PCM, its format and its playing instances.
class TSoundData : public TStreamNotify {
public:
    TSoundData();
    ~TSoundData() override;
    TSoundData(TSoundData const&) = delete;
    TSoundData& operator=(TSoundData const&) = delete;

    // The completion notice of one of this sound's streams: the instance's callback hears
    // of it, and an instance that chains nothing leaves the instance set.
    void StreamFinished(TSoundStream* stream) override;

    std::set<boost::shared_ptr<TSoundInstance>> mInstances;
    int mType;
    // Interleaved signed 16-bit little-endian PCM, capacity + 4 bytes, zero past the length.
    // Shared so that a voice keeps playing valid memory until it stops.
    boost::shared_array<unsigned char> mSamples;
    int mRate;
    int mChannels;
    double mDuration;
    int mCapacity;
    int mLength;
    // Open only while the file is decoded.
    OggVorbis_File* mDecoder;
    str mName;
    TSound* mOwner;
};

class TSound : public TAsset {
public:
    // A decoded sound is at most this many bytes (about 25 minutes of 44.1 kHz stereo).
    static constexpr double kMaxSoundBytes = 256.0 * 1024 * 1024;

    // The shared sound for the name and type, decoded on first use; null on any failure.
    // A "group=" option in the name overrides the type; the flag is not consulted.
    static boost::shared_ptr<TSound> Get(str name, bool flag, int type);
    ~TSound() override;

    static int ClassId();
    char const* GetTypeName() const override { return "TSound"; }
    bool IsKindOf(int classId) const override {
        return classId == ClassId() || TAsset::IsKindOf(classId);
    }

    str GetName() const;
    boost::shared_ptr<TSoundData> const& GetData() const { return mData; }

    // Starts decoding the sound for the name and type on a worker thread, so that the Get of
    // the same name and type that follows takes it decoded. Nothing when it is cached or on
    // its way already, or when its file does not open (that Get then reports it as before).
    static void Preload(str name, int type);
    // Stops and throws away every preloaded sound that no Get has taken; how many.
    static size_t DropPreloads();
    // How many sounds of the type Get has made (not found held) since the process began.
    static unsigned GetMadeCount(int type);

    // A new instance on its own stream; null when nothing can play.
    boost::shared_ptr<TSoundInstance> Play(bool loop);
    // False when the sound has no instance.
    bool Pause(bool pause);
    // Kills every instance; false when there was none.
    bool Kill();
    bool KillInstance(boost::shared_ptr<TSoundInstance> instance);
    // Sets or clears what happens when the instance ends: the callback to tell, and the
    // sound to start the moment it ends.
    void SetCompleteAction(boost::shared_ptr<TSoundInstance> instance, TSoundCallBack* callback,
                           boost::shared_ptr<TSound> next);

private:
    TSound();
    bool Decode();
    // Takes the preloaded sound of the key when it is still the file Get would read.
    bool TakePreload(str const& key, bool* decoded);

    boost::shared_ptr<TSoundData> mData;
};

// One playing of a sound. It points at its stream without owning it (the sound manager owns
// every stream); the stream clears that pointer when it goes.
class TSoundInstance : public boost::enable_shared_from_this<TSoundInstance> {
public:
    TSoundInstance(TSoundStream* stream, boost::shared_ptr<TSound> const& sound);
    virtual ~TSoundInstance() {}
    TSoundInstance(TSoundInstance const&) = delete;
    TSoundInstance& operator=(TSoundInstance const&) = delete;

    void Pause(bool pause);
    void Kill();
    void SetCompleteAction(TSoundCallBack* callback, boost::shared_ptr<TSound> next);

    // Null once the instance has ended.
    TSoundStream* GetStream() const { return mStream; }
    boost::shared_ptr<TSound> GetSound() const { return mSound.lock(); }
    boost::shared_ptr<TSound> GetNextSound() const { return mNext.lock(); }
    TSoundCallBack* GetCallBack() const { return mCallBack; }

private:
    friend class TSound;
    friend class TSoundCallBack;
    friend class TSoundData;
    friend class TSoundStream;

    TSoundStream* mStream;
    boost::weak_ptr<TSound> mSound;
    boost::weak_ptr<TSound> mNext;
    TSoundCallBack* mCallBack;
};

// Told on the main thread when an instance it is attached to ends. Destroying it detaches it
// from its instances.
class TSoundCallBack {
public:
    TSoundCallBack() {}
    virtual ~TSoundCallBack();
    TSoundCallBack(TSoundCallBack const&) = delete;
    TSoundCallBack& operator=(TSoundCallBack const&) = delete;

    // next is the sound that was chained but will not play (after a kill), else empty.
    virtual void OnComplete(boost::shared_ptr<TSoundInstance> instance,
                            boost::shared_ptr<TSound> next) = 0;

private:
    friend class TSound;

    std::set<boost::weak_ptr<TSoundInstance>, boost::owner_less<boost::weak_ptr<TSoundInstance>>>
        mInstances;
};

// The decoder's input functions over the file layer.
// Reads whole elements; a partial element read is handed back to the file.
size_t qz_read_func(void* buffer, size_t size, size_t count, TFile* file);
// 0 when the file is now at the position asked for; -1 when that lies outside the file or
// the seek did not get there.
int qz_seek_func(TFile* file, long long offset, int whence);
int qz_close_func(TFile* file);
// -1 when the file is closed.
long qz_tell_func(TFile* file);
