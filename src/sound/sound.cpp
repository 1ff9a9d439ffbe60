// Sound assets: names, the cache and Ogg Vorbis decoding through the file layer. Playing
// them is the output's business (src/sound/sound_instance.cpp).
#include "sound/sound.h"

#include <vorbis/vorbisfile.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "base/debug.h"
#include "files/asset_manager.h"
#include "files/file.h"

namespace {

char const* const kGroupOption = "group=";
// Samples are signed 16-bit little-endian.
constexpr int kSampleBytes = 2;

size_t ReadSource(void* buffer, size_t size, size_t count, void* source) {
    return qz_read_func(buffer, size, count, static_cast<TFile*>(source));
}

int SeekSource(void* source, ogg_int64_t offset, int whence) {
    return qz_seek_func(static_cast<TFile*>(source), offset, whence);
}

int CloseSource(void* source) { return qz_close_func(static_cast<TFile*>(source)); }

long TellSource(void* source) { return qz_tell_func(static_cast<TFile*>(source)); }

// A file the decoder rejects is tried again on every request (a failed sound leaves the cache);
// its line is written on the first only.
void ReportUndecodable(str const& name) {
    static std::mutex sLock;
    static std::set<std::string> sReported;
    std::lock_guard<std::mutex> hold(sLock);
    if (sReported.insert(name.c_str()).second) {
        WriteDbg("OGG file could not be opened: %s", name.c_str());
    }
}

}  // namespace

size_t qz_read_func(void* buffer, size_t size, size_t count, TFile* file) {
    if (!file || size == 0 || count == 0) {
        return 0;
    }
    if (count > ULONG_MAX / size) {
        count = ULONG_MAX / size;
    }
    unsigned long got = qz_read(file, buffer, size * count);
    unsigned long partial = got % size;
    if (partial != 0) {
        qz_seek(file, -static_cast<long>(partial), kSeekCurrent);
    }
    return got / size;
}

int qz_seek_func(TFile* file, long long offset, int whence) {
    if (!file || !file->IsValid()) {
        return -1;
    }
    eFileSeek origin;
    long long base;
    switch (whence) {
    case SEEK_CUR:
        origin = kSeekCurrent;
        base = file->Tell();
        break;
    case SEEK_SET:
        origin = kSeekStart;
        base = 0;
        break;
    case SEEK_END:
        origin = kSeekEnd;
        base = file->Size();
        break;
    default:
        return -1;
    }
    // The file layer clamps a seek outside the file instead of failing it: refuse those here.
    long long target;
    if (__builtin_add_overflow(base, offset, &target) || target < 0 || target > file->Size()) {
        return -1;
    }
    file->Seek(static_cast<long>(offset), origin);
    return file->Tell() == target ? 0 : -1;
}

int qz_close_func(TFile* file) {
    qz_close(file);
    return 0;
}

long qz_tell_func(TFile* file) { return file && file->IsValid() ? file->Tell() : -1; }

TMemSpooler::TMemSpooler(boost::shared_ptr<TSoundData> const& data, int position)
    : mData(data), mPosition(position) {}

bool TMemSpooler::StreamToBuffer(int bytes, void* buffer, unsigned int* filled, bool loop) {
    boost::shared_ptr<TSoundData> data = mData.lock();
    if (!data) {
        return false;
    }
    if (bytes < 0) {
        bytes = 0;
    }
    memset(buffer, 0, bytes);
    int left = data->mLength - mPosition;
    if (left < 0) {
        left = 0;
    }
    int take = bytes < left ? bytes : left;
    if (take > 0) {
        memcpy(buffer, data->mSamples.get() + mPosition, take);
    }
    mPosition += take;
    *filled = take;
    if (bytes <= left) {
        return true;
    }
    // An empty sound cannot loop: there is nothing to fill the rest with.
    if (!loop || data->mLength <= 0) {
        return false;
    }
    mPosition = 0;
    unsigned int more = 0;
    bool result = StreamToBuffer(bytes - take, static_cast<unsigned char*>(buffer) + take, &more,
                                 loop);
    *filled += more;
    return result;
}

void TMemSpooler::SetPosition(float seconds) {
    boost::shared_ptr<TSoundData> data = mData.lock();
    if (!data || data->mChannels <= 0) {
        return;
    }
    int frameBytes = data->mChannels * kSampleBytes;
    double frame = static_cast<double>(seconds) * data->mRate;
    int lastFrame = data->mLength / frameBytes;
    if (!(frame > 0)) {
        frame = 0;
    }
    mPosition = (frame >= lastFrame ? lastFrame : static_cast<int>(frame)) * frameBytes;
}

float TMemSpooler::GetLength() {
    boost::shared_ptr<TSoundData> data = mData.lock();
    return data ? static_cast<float>(data->mDuration) : 0.0f;
}

TSoundData::TSoundData()
    : mType(0), mRate(0), mChannels(0), mDuration(0.0), mCapacity(0), mLength(0),
      mDecoder(nullptr), mOwner(nullptr) {}

TSoundData::~TSoundData() {
    if (mDecoder) {
        ov_clear(mDecoder);
        delete mDecoder;
    }
}

int TSound::ClassId() {
    static int const sId = qzNewClassId();
    return sId;
}

TSound::TSound() : mData(new TSoundData()) { mData->mOwner = this; }

str TSound::GetName() const { return mData->mName; }

boost::shared_ptr<TSound> TSound::Get(str name, bool, int type) {
    if (name.length() == 0) {
        return boost::shared_ptr<TSound>();
    }
    str cut = name;
    int question = cut.find('?');
    if (question >= 0) {
        int group = cut.find(kGroupOption, 0, question);
        if (group >= 0) {
            type = cut.substr(group + strlen(kGroupOption)).to_int();
        }
        cut = cut.substr(0, question);
    }

    str key = str::getFormatted("%s;%d;%d", cut.c_str(), 1, type);
    TAssetManager* assets = TAssetManager::GetInstance();
    if (assets) {
        boost::shared_ptr<TSound> cached = TAsset::GetCast<TSound>(assets->GetAsset(key));
        if (cached) {
            return cached;
        }
    }

    boost::shared_ptr<TSound> sound(new TSound());
    if (assets) {
        assets->AddAsset(key, sound);
    }
    sound->mData->mName = cut;
    sound->mData->mType = type;
    if (cut.find(".ogg", str::kIgnoreCase) < 0 || !sound->Decode()) {
        // Nothing else holds it, so it leaves the cache and a later request tries again.
        return boost::shared_ptr<TSound>();
    }
    return sound;
}

bool TSound::Decode() {
    TSoundData& data = *mData;
    TFile* file = qz_open(data.mName.c_str(), kFileRead);
    if (!file) {
        WriteDbg("OGG file not found: %s", data.mName.c_str());
        return false;
    }
    data.mDecoder = new OggVorbis_File();
    ov_callbacks const callbacks = {ReadSource, SeekSource, CloseSource, TellSource};
    if (ov_open_callbacks(file, data.mDecoder, nullptr, 0, callbacks) < 0) {
        ReportUndecodable(data.mName);
        delete data.mDecoder;
        data.mDecoder = nullptr;
        qz_close(file);
        return false;
    }

    vorbis_info* info = ov_info(data.mDecoder, -1);
    data.mRate = info ? static_cast<int>(info->rate) : 0;
    data.mChannels = info ? info->channels : 0;
    data.mDuration = ov_time_total(data.mDecoder, -1);

    // A tenth of a second to spare over the reported play time.
    double bytes = (data.mDuration + static_cast<double>(0.1f)) * data.mChannels * data.mRate *
                   kSampleBytes;
    bool fits = data.mDuration >= 0 && bytes >= 0 && bytes <= kMaxSoundBytes;
    if (!fits) {
        if (data.mDuration < 0 || !info) {
            ReportUndecodable(data.mName);
        } else {
            WriteDbg("OGG file too long: %s", data.mName.c_str());
        }
        ov_clear(data.mDecoder);
        delete data.mDecoder;
        data.mDecoder = nullptr;
        return false;
    }
    data.mCapacity = static_cast<int>(bytes);
    data.mSamples.reset(new unsigned char[data.mCapacity + 4]());

    int position = 0;
    int section = -1;
    while (position < data.mCapacity) {
        long got = ov_read(data.mDecoder, reinterpret_cast<char*>(data.mSamples.get() + position),
                           data.mCapacity - position, 0, kSampleBytes, 1, &section);
        if (got == 0) {
            break;
        }
        if (got == OV_HOLE) {
            // A gap in the stream: what follows it still decodes.
            WriteDbg("OGG file has a gap, skipped: %s", data.mName.c_str());
            continue;
        }
        if (got < 0) {
            WriteDbg("OGG file damaged, decoded up to %d bytes: %s", position,
                     data.mName.c_str());
            break;
        }
        position += static_cast<int>(got);
    }
    data.mLength = position;
    ov_clear(data.mDecoder);
    delete data.mDecoder;
    data.mDecoder = nullptr;
    return true;
}
