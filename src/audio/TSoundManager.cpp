/*
 * Owns the audio output and hands out samples and streams as indices into two lists. A load reads
 * from disk or, when IsPacked, from the archive, adds a record and returns its index; later calls
 * turn the index back into a back-end handle through Sample or StreamHandle and do nothing when it
 * is not usable. Records are not erased, so an index keeps its meaning. The stream list is guarded
 * by streamLock because stream callbacks may come from the back end's thread; the sample list has
 * no lock. InitAudio must succeed before loads give anything but -1.
 */
#include "audio/TSoundManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "log/TLogFile.h"
#include "engine/archive/TMediaArchive.h"
#include "platform/PathResolver.h"
#include "platform/TextUtil.h"

TSoundManager g_Sound;

namespace {
// 3-D factors: keep the distance and Doppler factors, normal roll-off.
constexpr float kKeepFactor = -1.0f;
constexpr float kRolloff = 1.0f;

// Both ends count as inside.
bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// ": why" for a log line about a sound that did not load, when known.
std::string Reason(const TAudioBackend& audio) {
    std::string why = audio.LoadProblem();
    return why.empty() ? why : ": " + why;
}
}  // namespace

TSoundManager::~TSoundManager() { CloseAudio(); }

bool TSoundManager::InitAudio(void* window) {
    // A second call while the output is open changes nothing; after a failure a new call tries
    // again.
    if (enabled) return true;
    if (audio.Init(kAudioDefaultDevice, kOutputRate, kAudioInit3D, window)) {
        enabled = true;
        audio.Start();
        systemVolume = static_cast<unsigned int>(audio.GetVolume());
        volume = static_cast<int>(volume * systemVolume * 0.01);
        audio.SetVolume(volume);
    } else if (audio.ErrorGetCode() == kAudioErrorNo3D) {
        has3D = false;
    }
    // The details go to the log; standard error gets one line, once.
    const std::string details = TAudioBackend::TakeDiagnostics();
    // Splits the details into one log line each. The last line need not end with a line break, and
    // empty details log nothing.
    for (size_t at = 0; at < details.size();) {
        const size_t end = details.find('\n', at);
        g_Log.WriteLine("Sound: %s", details.substr(at, end - at).c_str());
        at = end == std::string::npos ? details.size() : end + 1;
    }
    if (!enabled) {
        g_Log.WriteLine("Sound: no audio output; running silent");
        // Static, so repeated failed attempts print this once per process.
        static bool said = false;
        if (!said) std::fprintf(stderr, "%s: no audio device could be opened; running without sound\n",
                                program_invocation_short_name);
        said = true;
    }
    if (enabled) {
        audio.Set3DFactors(kKeepFactor, kRolloff, kKeepFactor);
        audio.Apply3D();
    }
    return enabled;
}

void TSoundManager::SetMasterVolume(int percent) {
    if (!enabled) return;
    percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    // The percentage is taken of the system's own level: systemVolume 80 and percent 50 give 40.
    volume = static_cast<int>(systemVolume * percent * 0.01);
    audio.SetVolume(volume);
}

void TSoundManager::SetMusicVolume(int value) {
    // A value outside 0 to 100 is ignored here, not clamped as in SetMasterVolume.
    if (!enabled || !InRange(value, 0, 100)) return;
    musicVolume = static_cast<uint16_t>(value);
    audio.SetConfig(kAudioConfigStreamVolume, value);
}

void TSoundManager::SetEffectsVolume(int value) {
    if (!enabled || !InRange(value, 0, 100)) return;
    effectsVolume = static_cast<uint16_t>(value);
    audio.SetConfig(kAudioConfigSampleVolume, value);
}

bool TSoundManager::ReadFromArchive(const TMediaArchive& archive, const char* path, std::vector<uint8_t>& out) {
    out.clear();
    uint8_t* data = nullptr;
    size_t size = 0;
    // On failure out stays empty, since it was cleared first.
    if (!ExtractArchiveFile(&data, &size, path, archive, "")) return false;
    out.assign(data, data + size);
    // The extracted block is the caller's to release, and with free, not delete; out holds its own
    // copy by now.
    std::free(data);
    return true;
}

void TSoundManager::SetPackedReader(PackedReader reader) { packedReader = std::move(reader); }

bool TSoundManager::ReadPackedFile(const char* path, std::vector<uint8_t>& out) {
    // A reader that has been set takes the place of the program's own archive; when it fails, the
    // archive is not tried.
    if (packedReader) return packedReader(path, out);
    return ReadFromArchive(OwnMediaArchive(), path, out);
}

void TSoundManager::NoteRequested(const char* path) {
    // Keeps each name once, in the order of first request.
    if (path && *path && std::find(requested.begin(), requested.end(), path) == requested.end())
        requested.push_back(path);
}

int TSoundManager::LoadSample(const char* path, uint32_t flags) {
    // Noted before the enabled test, so a run without sound still lists the files it asked for.
    NoteRequested(path);
    if (!enabled || !path) return -1;
    if (IsPacked) {
        std::vector<uint8_t> data;
        if (!ReadPackedFile(path, data)) {
            g_Log.WriteLine("Sound: %s is not in the archive", path);
            return -1;
        }
        // The back end copies the data; the buffer can go.
        return AddSampleFromMemory(data.data(), static_cast<uint32_t>(data.size()), flags, path);
    }
    TSoundSample s;
    CopyText(s.name, path);
    s.handle = audio.SampleLoad(false, DiskPath(path).c_str(), 0, 0, 1, flags);
    s.loaded = s.handle != 0;
    if (!s.loaded) g_Log.WriteLine("Sound: cannot load sample %s%s", path, Reason(audio).c_str());
    // A failed load is recorded too, and its index is returned. Sample refuses it because loaded
    // is false, so playing it does nothing; the name stays in the list.
    samples.push_back(s);
    return static_cast<int>(samples.size()) - 1;
}

int TSoundManager::LoadSampleFromMemory(const void* data, uint32_t length, uint32_t flags) {
    return AddSampleFromMemory(data, length, flags, nullptr);
}

int TSoundManager::AddSampleFromMemory(const void* data, uint32_t length, uint32_t flags, const char* path) {
    if (!enabled) return -1;
    TSoundSample s;
    // The record gets this general name even when a path is known; the path serves only the log
    // line below, where null means the caller gave bare memory.
    CopyText(s.name, "Sample");
    s.handle = audio.SampleLoad(true, data, 0, length, 1, flags);
    s.loaded = s.handle != 0;
    if (!s.loaded && path) g_Log.WriteLine("Sound: cannot load sample %s%s", path, Reason(audio).c_str());
    if (!s.loaded && !path)
        g_Log.WriteLine("Sound: cannot decode a sample of %u bytes%s", length, Reason(audio).c_str());
    samples.push_back(s);
    return static_cast<int>(samples.size()) - 1;
}

int TSoundManager::LoadStream(const char* path, uint32_t flags) {
    NoteRequested(path);
    if (!enabled || !path) return -1;
    if (IsPacked) {
        // Held by pointer so that the bytes stay where they are when streamData grows and moves
        // its elements.
        auto data = std::make_unique<std::vector<uint8_t>>();
        if (!ReadPackedFile(path, *data)) {
            g_Log.WriteLine("Sound: %s is not in the archive", path);
            return -1;
        }
        // The stream plays from the buffer: it lives until CloseAudio.
        int index = AddStreamFromMemory(data->data(), static_cast<uint32_t>(data->size()), flags, path);
        streamData.push_back(std::move(data));
        return index;
    }
    {
        std::lock_guard<std::mutex> guard(streamLock);
        // On disk one name means one stream: a second request gets the first one's index, and its
        // flags are not applied. Packed streams return above and are not shared.
        for (size_t i = 0; i < streams.size(); ++i)
            if (std::strcmp(streams[i].name, path) == 0) return static_cast<int>(i);
    }
    TSoundStream s;
    CopyText(s.name, path);
    s.handle = audio.StreamCreateFile(false, DiskPath(path).c_str(), 0, 0, flags);
    s.loaded = s.handle != 0;
    if (!s.loaded) g_Log.WriteLine("Sound: cannot load stream %s%s", path, Reason(audio).c_str());
    // The lock was let go while the file was opened, so a callback looking up another stream did
    // not have to wait for the disk.
    std::lock_guard<std::mutex> guard(streamLock);
    streams.push_back(s);
    return static_cast<int>(streams.size()) - 1;
}

int TSoundManager::LoadStreamFromMemory(const void* data, uint32_t length, uint32_t flags) {
    return AddStreamFromMemory(data, length, flags, nullptr);
}

int TSoundManager::AddStreamFromMemory(const void* data, uint32_t length, uint32_t flags, const char* path) {
    if (!enabled) return -1;
    TSoundStream s;
    CopyText(s.name, "Stream");
    s.handle = audio.StreamCreateFile(true, data, 0, length, flags);
    s.loaded = s.handle != 0;
    if (!s.loaded && path) g_Log.WriteLine("Sound: cannot load stream %s%s", path, Reason(audio).c_str());
    if (!s.loaded && !path)
        g_Log.WriteLine("Sound: cannot decode a stream of %u bytes%s", length, Reason(audio).c_str());
    std::lock_guard<std::mutex> guard(streamLock);
    streams.push_back(s);
    return static_cast<int>(streams.size()) - 1;
}

TSoundSample* TSoundManager::Sample(int index) {
    // The returned pointer goes into the vector, so it holds only until the next load, which may
    // move the records.
    if (!enabled || index < 0 || index >= static_cast<int>(samples.size())) return nullptr;
    TSoundSample& s = samples[static_cast<size_t>(index)];
    return s.loaded ? &s : nullptr;
}

bool TSoundManager::StreamHandle(int index, uint32_t& handle) {
    if (!enabled) return false;
    std::lock_guard<std::mutex> guard(streamLock);
    if (index < 0 || index >= static_cast<int>(streams.size()) || !streams[static_cast<size_t>(index)].loaded)
        return false;
    // The handle is copied out under the lock and used after it is released. Callers thus enter
    // the back end without holding streamLock, which a callback such as the music node's
    // IntroEnded needs for its own PlayStream.
    handle = streams[static_cast<size_t>(index)].handle;
    return true;
}

void TSoundManager::PlaySample(int index, bool loop) {
    TSoundSample* s = Sample(index);
    // A sample still sounding is left to go on, not started again. Channel 0 means it has not been
    // played yet.
    if (!s || (s->channel && audio.ChannelIsActive(s->channel) != kAudioStopped)) return;
    s->channel = audio.SampleGetChannel(s->handle, false);
    audio.ChannelPlay(s->channel, true);
    audio.ChannelSetFlags(s->channel, loop ? kAudioLoop : 0);
}

void TSoundManager::StopSample(int index) {
    TSoundSample* s = Sample(index);
    if (s && s->channel && audio.ChannelIsActive(s->channel) != kAudioStopped) audio.ChannelStop(s->channel);
}

void TSoundManager::SetSampleDefaults(int index, int frequency, int volume, int pan) {
    TSoundSample* s = Sample(index);
    TSampleInfo info;
    // The present settings are read first, so an argument out of range leaves its field as it was:
    // (-1, 0, -1) changes only the volume.
    if (!s || !audio.SampleGetInfo(s->handle, info)) return;
    if (InRange(volume, 0, 100)) info.volume = static_cast<uint32_t>(volume);
    if (InRange(frequency, TAudioBackend::kMinFrequency, TAudioBackend::kMaxFrequency))
        info.freq = static_cast<uint32_t>(frequency);
    // -1 is a pan too, but it means "keep" here.
    if (InRange(pan, -100, 100) && pan != -1) info.pan = pan;
    audio.SampleSetInfo(s->handle, info);
}

bool TSoundManager::GetSampleDefaults(int index, TSampleInfo& info) {
    TSoundSample* s = Sample(index);
    return s && audio.SampleGetInfo(s->handle, info);
}

void TSoundManager::SetSampleAttributes(int index, int frequency, int volume, int pan) {
    TSoundSample* s = Sample(index);
    // Acts on the channel of the latest PlaySample, while SetSampleDefaults acts on the sample
    // itself and so can be used before any play.
    if (s) audio.ChannelSetAttributes(s->channel, frequency, volume, pan);
}

void TSoundManager::SetSample3DAttributes(int index, float minDist, float maxDist, int insideAngle,
                                          int outsideAngle, int outsideVolume) {
    TSoundSample* s = Sample(index);
    if (!s) return;
    audio.ChannelSet3DAttributes(s->channel, 0, minDist, maxDist, insideAngle, outsideAngle, outsideVolume);
    audio.Apply3D();
}

void TSoundManager::SetSample3DPosition(int index, float px, float py, float pz, float vx, float vy, float vz) {
    TSoundSample* s = Sample(index);
    if (!s) return;
    s->position[0] = px;
    s->position[1] = py;
    s->position[2] = pz;
    s->velocity[0] = vx;
    s->velocity[1] = vy;
    s->velocity[2] = vz;
    const Vec3 position{px, py, pz}, velocity{vx, vy, vz};
    audio.ChannelSet3DPosition(s->channel, &position, nullptr, &velocity);
    audio.Apply3D();
}

void TSoundManager::FreeSample(int& index) {
    // Checks the range itself instead of calling Sample, so a record that failed to load also gets
    // its caller's index reset.
    if (!enabled || index < 0 || index >= static_cast<int>(samples.size())) return;
    TSoundSample& s = samples[static_cast<size_t>(index)];
    if (s.handle) audio.SampleFree(s.handle);
    // The record stays for the file list, but nothing plays it any more.
    s.handle = 0;
    s.channel = 0;
    s.loaded = false;
    // Written back to the caller, whose next FreeSample then returns at the range check.
    index = -1;
}

bool TSoundManager::IsStreamLoaded(int index) const {
    if (!enabled) return false;
    std::lock_guard<std::mutex> guard(streamLock);
    return index >= 0 && index < static_cast<int>(streams.size()) && streams[static_cast<size_t>(index)].loaded;
}

void TSoundManager::PlayStream(int index, bool loop) {
    uint32_t handle = 0;
    // This can run on the back end's thread, from a stream's end callback, so the list is touched
    // only through StreamHandle.
    if (!StreamHandle(index, handle)) return;
    audio.ChannelPlay(handle, true);
    audio.ChannelSetFlags(handle, loop ? kAudioLoop : 0);
}

void TSoundManager::StopStream(int index) {
    uint32_t handle = 0;
    if (StreamHandle(index, handle)) audio.ChannelStop(handle);
}

void TSoundManager::SetStreamAttributes(int index, int frequency, int volume, int pan) {
    uint32_t handle = 0;
    if (StreamHandle(index, handle)) audio.ChannelSetAttributes(handle, frequency, volume, pan);
}

void TSoundManager::SetStreamSync(int index, uint32_t type, SyncProc callback, void* user) {
    uint32_t handle = 0;
    if (StreamHandle(index, handle)) audio.ChannelSetSync(handle, type, 0, callback, user);
}

void TSoundManager::RemoveStreamSync(int index, SyncProc callback, void* user) {
    uint32_t handle = 0;
    if (!StreamHandle(index, handle)) return;
    // Setting the same pair again gives its handle back.
    HSYNC sync = audio.ChannelSetSync(handle, kAudioSyncEnd, 0, callback, user);
    if (sync) audio.ChannelRemoveSync(handle, sync);
}

int TSoundManager::GetSampleCount() const { return static_cast<int>(samples.size()); }

int TSoundManager::GetStreamCount() const {
    std::lock_guard<std::mutex> guard(streamLock);
    return static_cast<int>(streams.size());
}

const char* TSoundManager::GetSampleName(int i) const {
    // Freed and failed records still give their names; an index out of range gives empty text.
    return i >= 0 && i < static_cast<int>(samples.size()) ? samples[static_cast<size_t>(i)].name : "";
}

const char* TSoundManager::GetStreamName(int i) const {
    std::lock_guard<std::mutex> guard(streamLock);
    return i >= 0 && i < static_cast<int>(streams.size()) ? streams[static_cast<size_t>(i)].name : "";
}

std::string TSoundManager::DiskPath(const char* path) { return ResolvePath(path ? path : ""); }

void TSoundManager::CloseAudio() {
    if (!enabled) return;
    // Puts the system's level back as InitAudio found it, while the output is still open.
    volume = static_cast<int>(systemVolume);
    audio.SetVolume(volume);
    for (TSoundSample& s : samples) {
        // Samples already let go by FreeSample, or not loaded at all, have handle 0.
        if (!s.handle) continue;
        audio.SampleStop(s.handle);
        audio.SampleFree(s.handle);
        s.handle = 0;
        s.channel = 0;
        s.loaded = false;
    }
    // Handles are gathered under the lock but freed after it. A callback that runs meanwhile can
    // take the lock, finds loaded false and returns, instead of waiting on this thread.
    std::vector<uint32_t> handles;
    {
        std::lock_guard<std::mutex> guard(streamLock);
        for (TSoundStream& s : streams) {
            if (s.handle) handles.push_back(s.handle);
            s.handle = 0;
            s.loaded = false;
        }
    }
    for (uint32_t h : handles) audio.StreamFree(h);
    audio.Stop();
    audio.Free();
    // Packed streams play from these buffers, so they go only after the streams are freed and the
    // output is closed.
    streamData.clear();
    // From here calls by index do nothing, and a second CloseAudio, such as the destructor's,
    // returns at once. The records stay for the name lists.
    enabled = false;
}
