// Work on a file done ahead on a worker thread, for the main thread to take when it asks for
// that file. Only the main thread calls these. A worker touches only its own file handle, its
// result and its stop flag, and a result is read only once its work has finished, so nothing is
// shared while a worker runs. The work runs on the preload workers when they run, else on a
// thread of its own.
#pragma once

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/str.h"
#include "files/file.h"
#include "files/preload_workers.h"

template <class TResult>
class TFilePreloads {
public:
    TFilePreloads() = default;
    TFilePreloads(TFilePreloads const&) = delete;
    TFilePreloads& operator=(TFilePreloads const&) = delete;

    bool Has(str const& key) const {
        for (std::unique_ptr<TEntry> const& entry : mEntries) {
            if (entry->key == key) {
                return true;
            }
        }
        return false;
    }

    // Opens the file here and runs work(file, result, stop) on a worker, which closes the file.
    // Nothing when the key is on its way already, the file does not open or no thread can be
    // had: the caller then does the work itself when it needs it.
    template <class TWork>
    void Start(str const& key, str const& file, TWork work) {
        if (Has(key)) {
            return;
        }
        str location = TFile::TranslateResource(file, true);
        TFile* handle = location.length() != 0 ? qz_open(file.c_str(), kFileRead) : nullptr;
        if (!handle) {
            return;
        }
        std::unique_ptr<TEntry> entry(new TEntry());
        entry->key = key;
        entry->location = location;
        entry->result.reset(new TResult());
        TResult* result = entry->result.get();
        std::atomic<bool> const* stop = &entry->stop;
        auto run = [work, handle, result, stop] { work(handle, result, stop); };
        entry->job = TPreloadWorkers::Post(run, [handle] { qz_close(handle); });
        if (!entry->job) {
            try {
                entry->worker = std::thread(run);
            } catch (std::system_error const&) {
                qz_close(handle);
                return;
            }
        }
        mEntries.push_back(std::move(entry));
    }

    // The key's result, its work finished, while the file's name still leads where it led when
    // it was opened (a download may have put another file in its place); null otherwise, and
    // when the work never ran.
    std::unique_ptr<TResult> Take(str const& key, str const& file) {
        for (auto it = mEntries.begin(); it != mEntries.end(); ++it) {
            if ((*it)->key != key) {
                continue;
            }
            std::unique_ptr<TEntry> entry = std::move(*it);
            mEntries.erase(it);
            if (!entry->Finish(false) || TFile::TranslateResource(file, true) != entry->location) {
                return nullptr;
            }
            return std::move(entry->result);
        }
        return nullptr;
    }

    // Stops every worker and throws away what no one has taken.
    // How many it threw away.
    size_t Drop() {
        size_t dropped = mEntries.size();
        mEntries.clear();
        return dropped;
    }

private:
    struct TEntry {
        ~TEntry() {
            stop = true;
            Finish(true);
        }
        // Waits for the work, or drops it while no worker has begun it (cancel); true when
        // it ran.
        bool Finish(bool cancel) {
            if (job) {
                ran = cancel ? TPreloadWorkers::Cancel(job) : TPreloadWorkers::Wait(job);
                job.reset();
            }
            if (worker.joinable()) {
                worker.join();
                ran = true;
            }
            return ran;
        }
        str key;
        str location;
        std::atomic<bool> stop{false};
        std::unique_ptr<TResult> result;
        std::shared_ptr<TPreloadWorkers::TJob> job;
        std::thread worker;
        bool ran = false;
    };

    std::vector<std::unique_ptr<TEntry>> mEntries;
};
