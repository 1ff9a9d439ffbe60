// Sound assets: names, the cache and Ogg Vorbis decoding through the file layer. Playing
// them is the output's business (src/sound/sound_instance.cpp).
#include "sound/sound.h"

#include <vorbis/vorbisfile.h>

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/debug.h"
#include "files/asset_manager.h"
#include "files/file.h"
#include "files/file_preload.h"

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

// The file name of a requested name, its options cut off; "group=" among them sets the type.
str CutName(str const& name, int* type) {
    str cut = name;
    int question = cut.find('?');
    if (question >= 0) {
        int group = cut.find(kGroupOption, 0, question);
        if (group >= 0) {
            *type = cut.substr(group + strlen(kGroupOption)).to_int();
        }
        cut = cut.substr(0, question);
    }
    return cut;
}

std::map<int, unsigned>& MadeCounts() {
    static std::map<int, unsigned> sCounts;
    return sCounts;
}

str CacheKey(str const& cut, int type) {
    return str::getFormatted("%s;%d;%d", cut.c_str(), 1, type);
}

// A line that decoding has to write. Decoding never writes it itself, so that it can run off
// the main thread; the main thread writes the lines in order once the decoding is over.
struct TDecodeNote {
    // Written through ReportUndecodable (once per name) rather than as it is.
    bool undecodable;
    std::string line;
};

struct TDecodedPcm {
    boost::shared_array<unsigned char> samples;
    int rate = 0;
    int channels = 0;
    int capacity = 0;
    int length = 0;
    double duration = 0.0;
};

void AddLine(std::vector<TDecodeNote>* notes, char const* format, ...)
    __attribute__((format(printf, 2, 3)));

void AddLine(std::vector<TDecodeNote>* notes, char const* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    notes->push_back({false, line});
}

void WriteNotes(std::vector<TDecodeNote> const& notes, str const& name) {
    for (TDecodeNote const& note : notes) {
        if (note.undecodable) {
            ReportUndecodable(name);
        } else {
            WriteDbg("%s", note.line.c_str());
        }
    }
}

// Decodes the whole file into PCM and closes it. It touches only the file, its own decoder and
// what it is given, so it may run on any thread; it gives up (and fails) once *cancel is set.
bool DecodeOgg(TFile* file, std::string const& name, TDecodedPcm* pcm,
               std::vector<TDecodeNote>* notes, std::atomic<bool> const* cancel) {
    OggVorbis_File decoder;
    ov_callbacks const callbacks = {ReadSource, SeekSource, CloseSource, TellSource};
    if (ov_open_callbacks(file, &decoder, nullptr, 0, callbacks) < 0) {
        notes->push_back({true, std::string()});
        qz_close(file);
        return false;
    }

    vorbis_info* info = ov_info(&decoder, -1);
    pcm->rate = info ? static_cast<int>(info->rate) : 0;
    pcm->channels = info ? info->channels : 0;
    pcm->duration = ov_time_total(&decoder, -1);

    // A tenth of a second to spare over the reported play time.
    double bytes = (pcm->duration + static_cast<double>(0.1f)) * pcm->channels * pcm->rate *
                   kSampleBytes;
    bool fits = pcm->duration >= 0 && bytes >= 0 && bytes <= TSound::kMaxSoundBytes;
    if (!fits) {
        if (pcm->duration < 0 || !info) {
            notes->push_back({true, std::string()});
        } else {
            AddLine(notes, "OGG file too long: %s", name.c_str());
        }
        ov_clear(&decoder);
        return false;
    }
    pcm->capacity = static_cast<int>(bytes);
    pcm->samples.reset(new unsigned char[pcm->capacity + 4]());

    int position = 0;
    int section = -1;
    bool cancelled = false;
    while (position < pcm->capacity) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            cancelled = true;
            break;
        }
        long got = ov_read(&decoder, reinterpret_cast<char*>(pcm->samples.get() + position),
                           pcm->capacity - position, 0, kSampleBytes, 1, &section);
        if (got == 0) {
            break;
        }
        if (got == OV_HOLE) {
            // A gap in the stream: what follows it still decodes.
            AddLine(notes, "OGG file has a gap, skipped: %s", name.c_str());
            continue;
        }
        if (got < 0) {
            AddLine(notes, "OGG file damaged, decoded up to %d bytes: %s", position,
                    name.c_str());
            break;
        }
        position += static_cast<int>(got);
    }
    pcm->length = position;
    ov_clear(&decoder);
    return !cancelled;
}

void Adopt(TSoundData* data, TDecodedPcm const& pcm) {
    data->mSamples = pcm.samples;
    data->mRate = pcm.rate;
    data->mChannels = pcm.channels;
    data->mDuration = pcm.duration;
    data->mCapacity = pcm.capacity;
    data->mLength = pcm.length;
}

// A sound decoded on a worker thread, with the lines its decoding has to write.
struct TPreloadedSound {
    bool decoded = false;
    TDecodedPcm pcm;
    std::vector<TDecodeNote> notes;
};

TFilePreloads<TPreloadedSound>& Preloads() {
    static TFilePreloads<TPreloadedSound> sPreloads;
    return sPreloads;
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
    str cut = CutName(name, &type);
    str key = CacheKey(cut, type);
    TAssetManager* assets = TAssetManager::GetInstance();
    if (assets) {
        boost::shared_ptr<TSound> cached = TAsset::GetCast<TSound>(assets->GetAsset(key));
        if (cached) {
            return cached;
        }
    }

    boost::shared_ptr<TSound> sound(new TSound());
    ++MadeCounts()[type];
    if (assets) {
        assets->AddAsset(key, sound);
    }
    sound->mData->mName = cut;
    sound->mData->mType = type;
    bool decoded = false;
    if (cut.find(".ogg", str::kIgnoreCase) >= 0 && !sound->TakePreload(key, &decoded)) {
        decoded = sound->Decode();
    }
    if (!decoded) {
        // Nothing else holds it, so it leaves the cache and a later request tries again.
        return boost::shared_ptr<TSound>();
    }
    return sound;
}

void TSound::Preload(str name, int type) {
    if (name.length() == 0) {
        return;
    }
    str cut = CutName(name, &type);
    if (cut.find(".ogg", str::kIgnoreCase) < 0) {
        return;
    }
    str key = CacheKey(cut, type);
    TAssetManager* assets = TAssetManager::GetInstance();
    if (assets && assets->GetAsset(key)) {
        return;
    }
    // Without a thread the Get decodes it as before.
    std::string file = cut.c_str();
    Preloads().Start(key, cut,
                     [file](TFile* handle, TPreloadedSound* sound, std::atomic<bool> const* stop) {
                         sound->decoded =
                             DecodeOgg(handle, file, &sound->pcm, &sound->notes, stop);
                     });
}

size_t TSound::DropPreloads() { return Preloads().Drop(); }

unsigned TSound::GetMadeCount(int type) { return MadeCounts()[type]; }

bool TSound::TakePreload(str const& key, bool* decoded) {
    std::unique_ptr<TPreloadedSound> preload = Preloads().Take(key, mData->mName);
    if (!preload) {
        return false;
    }
    WriteNotes(preload->notes, mData->mName);
    *decoded = preload->decoded;
    if (preload->decoded) {
        Adopt(mData.get(), preload->pcm);
    }
    return true;
}

bool TSound::Decode() {
    TSoundData& data = *mData;
    TFile* file = qz_open(data.mName.c_str(), kFileRead);
    if (!file) {
        WriteDbg("OGG file not found: %s", data.mName.c_str());
        return false;
    }
    TDecodedPcm pcm;
    std::vector<TDecodeNote> notes;
    bool decoded = DecodeOgg(file, data.mName.c_str(), &pcm, &notes, nullptr);
    WriteNotes(notes, data.mName);
    if (decoded) {
        Adopt(&data, pcm);
    }
    return decoded;
}
