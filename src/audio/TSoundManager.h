// The sound manager: the program's only user of the audio back end. Starts
// sound output, sets the master, music and effect volumes, and keeps two
// tables of loaded sounds: samples (one-shot or looping effects, used by
// Sound nodes) and streams (music, used by Music nodes). Callers hold an
// index into a table; -1 means no sound. Records are only ever appended, so
// an index stays valid for the run and the tables list every sound file
// asked for (the export reads them). In packed mode the files come out of
// the program's embedded archive instead of the disk.
//
// Without an audio device the manager stays disabled: loads return -1 and
// every other operation does nothing.
//
// Threads: everything runs on the main thread except stream end callbacks
// (SetStreamSync), which the back end calls on its own thread; the stream
// operations they use are safe there.
//
// Depends on the platform audio back end and path resolver, the media
// archive and the log.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/TAudioBackend.h"

struct TMediaArchive;

constexpr int kSoundNameSize = 128;

struct TSoundSample {
    uint32_t handle = 0;  // 0 when loading failed or after FreeSample
    char name[kSoundNameSize] = {};
    bool loaded = false;
    uint32_t channel = 0;  // 0 until first played
    float position[3] = {};
    float velocity[3] = {};
};

struct TSoundStream {
    uint32_t handle = 0;
    char name[kSoundNameSize] = {};
    bool loaded = false;
};

class TSoundManager {
public:
    static constexpr uint32_t kOutputRate = 44100;

    // Gives the bytes of a file of the embedded archive; false when the
    // archive has no such file.
    using PackedReader = std::function<bool(const char* path, std::vector<uint8_t>& out)>;

    TSoundManager() = default;
    ~TSoundManager();
    TSoundManager(const TSoundManager&) = delete;
    TSoundManager& operator=(const TSoundManager&) = delete;

    // Starts output; true when sound is enabled afterwards.
    bool InitAudio(void* window);
    // percent of the output volume found at InitAudio.
    void SetMasterVolume(int percent);
    void SetMusicVolume(int value);    // 0..100, all streams
    void SetEffectsVolume(int value);  // 0..100, all samples

    // flags: kAudioLoop, kAudioSample3D. Each call appends a record.
    int LoadSample(const char* path, uint32_t flags);
    // The data is copied.
    int LoadSampleFromMemory(const void* data, uint32_t length, uint32_t flags);
    // A path already loaded as a stream gives the same index (and keeps the
    // flags of its first load).
    int LoadStream(const char* path, uint32_t flags);
    // The data must stay allocated while the stream exists.
    int LoadStreamFromMemory(const void* data, uint32_t length, uint32_t flags);

    // A sample that is still playing is left playing where it is.
    void PlaySample(int index, bool loop);
    void StopSample(int index);
    // Defaults of channels made afterwards; -1 or a value out of range
    // (frequency 100..100000, volume 0..100, pan -100..100) keeps a value.
    void SetSampleDefaults(int index, int frequency, int volume, int pan);
    // The defaults of the sample's next channel; false for an index that
    // does not name a loaded sample.
    bool GetSampleDefaults(int index, TSampleInfo& info);
    void SetSampleAttributes(int index, int frequency, int volume, int pan);
    void SetSample3DAttributes(int index, float minDist, float maxDist, int insideAngle, int outsideAngle,
                               int outsideVolume);
    void SetSample3DPosition(int index, float px, float py, float pz, float vx, float vy, float vz);
    // Frees the sample; the caller's index becomes -1, the record stays.
    void FreeSample(int& index);

    // True when the index names a stream that loaded and can play.
    bool IsStreamLoaded(int index) const;
    void PlayStream(int index, bool loop);
    void StopStream(int index);
    void SetStreamAttributes(int index, int frequency, int volume, int pan);
    // callback runs on the back end's thread; see the class comment.
    void SetStreamSync(int index, uint32_t type, SyncProc callback, void* user);
    // Removes what SetStreamSync set with the same callback and user, so a
    // user that goes away is never called back.
    void RemoveStreamSync(int index, SyncProc callback, void* user);

    // Every sound file path a load was asked for, samples and streams, each
    // once, in the order first asked; also without an audio device (the
    // export ships them).
    const std::vector<std::string>& RequestedFiles() const { return requested; }

    int GetSampleCount() const;
    int GetStreamCount() const;
    const char* GetSampleName(int i) const;
    const char* GetStreamName(int i) const;

    // Where packed files come from: the program's embedded archive unless
    // replaced (tests hand in their own archive). An empty reader restores it.
    void SetPackedReader(PackedReader reader);
    // The bytes of one file of an archive (names match without regard to
    // case or separator); false when it has no such file.
    static bool ReadFromArchive(const TMediaArchive& archive, const char* path, std::vector<uint8_t>& out);

    // Where a sound file named in a scene is on this disk: scene files
    // name files with '\' and in any letter case, as written on Windows.
    static std::string DiskPath(const char* path);

    // Restores the output volume found at InitAudio, frees every sound and
    // closes the output.
    void CloseAudio();

    // The output volume to start with (percent) before InitAudio; the
    // absolute output volume last set after it.
    int volume = 100;
    bool enabled = false;
    bool has3D = true;
    unsigned int systemVolume = 0;
    uint16_t musicVolume = 100;
    uint16_t effectsVolume = 100;
    // Files come from the embedded archive; set before the first load.
    bool IsPacked = false;

    std::vector<TSoundSample> samples;
    std::vector<TSoundStream> streams;

private:
    TSoundSample* Sample(int index);
    bool StreamHandle(int index, uint32_t& handle);
    bool ReadPackedFile(const char* path, std::vector<uint8_t>& out);
    // The FromMemory loads; a failure is logged under the archive path the
    // data came from, or its length when there is none.
    int AddSampleFromMemory(const void* data, uint32_t length, uint32_t flags, const char* path);
    int AddStreamFromMemory(const void* data, uint32_t length, uint32_t flags, const char* path);

    TAudioBackend audio;
    PackedReader packedReader;
    // Guards the stream table against the back end's callback thread.
    mutable std::mutex streamLock;
    void NoteRequested(const char* path);
    std::vector<std::string> requested;
    // Archive data that packed streams play from, freed at CloseAudio.
    std::vector<std::unique_ptr<std::vector<uint8_t>>> streamData;
};

extern TSoundManager g_Sound;
