/*
 * Plays sounds through OpenAL: a sample is decoded whole into one buffer that its channels share,
 * while a stream is a channel with its own decoder and a few buffers filled in turn. Channel calls
 * look up a handle, change the stored attributes and push them to the OpenAL source, leaving a
 * result code for ErrorGetCode. A worker thread started by Init refills streams, notices ends and
 * runs the end callbacks under the same lock the public calls take. Init must succeed before
 * anything can be loaded; Free joins the worker first, then lets go of the sounds, the context and
 * the device.
 */
#include "platform/TAudioBackend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/TSoundDecoder.h"

namespace {
// Together 4 x 2048 = 8192 frames, about 186 ms at 44100 Hz and normal pitch. That is how long the
// worker can be late before a stream runs dry, against a period of 5 ms.
constexpr int kStreamBuffers = 4;
constexpr size_t kStreamBufferFrames = 2048;
// How often the worker looks after the streams.
constexpr auto kWorkerPeriod = std::chrono::milliseconds(5);
// The output device that plays nothing counts as no device.
constexpr const char* kSilentDeviceName = "No Output";
// The value OpenAL itself starts with. Init and Set3DFactors multiply it by distanceFactor, so a
// factor of 2 makes sound cover 686.6 units a second.
constexpr float kSpeedOfSound = 343.3f;

// One output level for the whole process, like a mixer's.
std::atomic<int> g_OutputVolume{100};

// What the audio libraries said, kept for the caller's log instead of
// standard error (a machine without a sound card would otherwise get a
// dozen lines of ALSA's on every start). Bounded: only the latest text.
constexpr size_t kMaxDiagnostics = 8192;
// A lock of its own, since AlsaError is a plain callback with no Impl at hand. The text belongs to
// the process, not to one backend.
std::mutex g_DiagnosticsLock;
std::string g_Diagnostics;

void AddDiagnostic(const std::string& line) {
    std::lock_guard<std::mutex> guard(g_DiagnosticsLock);
    g_Diagnostics += line;
    g_Diagnostics += '\n';
    // Cuts from the front, so the newest text stays; the first line left may have lost its
    // beginning.
    if (g_Diagnostics.size() > kMaxDiagnostics) g_Diagnostics.erase(0, g_Diagnostics.size() - kMaxDiagnostics);
}

// Called by ALSA in place of its own printing. Both buffers are fixed and vsnprintf and snprintf
// cut what does not fit, so a long message is shortened. The error text is added only for a
// nonzero err.
void AlsaError(const char* file, int line, const char* function, int err, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    char full[768];
    std::snprintf(full, sizeof full, "ALSA %s:%d (%s) %s%s%s", file ? file : "?", line, function ? function : "?",
                  text, err ? ": " : "", err ? snd_strerror(err) : "");
    AddDiagnostic(full);
}

// Once, before OpenAL Soft reads its configuration (at its first call).
void QuietAudioLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        // OpenAL Soft loads the same libasound, so the handler reaches it.
        snd_lib_error_set_handler(AlsaError);
        setenv("ALSOFT_LOGLEVEL", "0", 0);  // the user's own setting stays
    });
}

// One end callback of a channel. Its handle comes from the same counter as sample and channel
// handles.
struct Sync {
    HSYNC handle = 0;
    SyncProc proc = nullptr;
    void* user = nullptr;
};

// A loaded sound. The OpenAL buffer is shared by the channels in channelList, which live until
// DeleteSample removes them together with the sample.
struct Sample {
    // Interleaved frames, used only while loading; emptied once OpenAL has its copy.
    std::vector<int16_t> pcm;
    int channels = 1;
    int rate = 44100;
    uint32_t flags = 0;
    // Upper limit for the length of channelList.
    uint32_t maxChannels = 1;
    // Defaults copied into a channel when SampleGetChannel hands it out; later changes do not
    // reach channels already handed out.
    TSampleInfo info;
    ALuint buffer = 0;
    std::vector<HCHANNEL> channelList;
};

// One voice, either playing a sample's shared buffer or a stream. There is no destructor that
// frees the OpenAL names: once a channel is in the map, DeleteChannel has to release them, and
// erasing the entry alone would leak the source.
struct Channel {
    ALuint source = 0;
    HSAMPLE sample = 0;  // 0 for a stream
    // Streams: the decoder and the buffers it fills in turn.
    std::unique_ptr<TSoundDecoder> decoder;
    // The full set of names a stream owns, wherever each buffer is at the moment; idleBuffers
    // holds those not queued on the source.
    ALuint buffers[kStreamBuffers] = {};
    std::vector<ALuint> idleBuffers;  // not queued
    std::vector<int16_t> scratch;     // one buffer's worth of decoded frames
    // Set when a read finds nothing more or a rewind fails. Feed then stops decoding until a
    // rewind succeeds.
    bool decoderAtEnd = false;
    int channels = 1;
    // Rate of the decoded data. freq below is the rate asked for, and the ratio of the two becomes
    // the pitch.
    int rate = 44100;

    uint32_t flags = 0;
    bool is3D = false;
    int volume = 100;
    int pan = 0;
    int freq = 44100;
    float minDist = 1.0f;
    float maxDist = 1.0e9f;
    int insideAngle = 360;
    int outsideAngle = 360;
    int outsideVolume = 100;
    Vec3 position{0, 0, 0};
    Vec3 velocity{0, 0, 0};
    // Kept apart from the source's own state so that the worker can tell a sound that ran out
    // (still set here) from one that was stopped (cleared by StopSource).
    bool playing = false;  // started and not yet ended or stopped
    std::vector<Sync> syncs;

    bool IsStream() const { return sample == 0; }
    bool Loops() const { return (flags & kAudioLoop) != 0; }
};

ALenum Format(int channels) { return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

// The engine's left-handed space to OpenAL's right-handed one.
void SetVector(ALuint source, ALenum param, const Vec3& v) { alSource3f(source, param, v.x, v.y, -v.z); }

// Works in place: the write index i never passes the read index 2 * i. The sum is taken as int, so
// two samples of 32767 do not overflow; a frame of 100 and 300 becomes 200.
void DownmixToMono(std::vector<int16_t>& pcm) {
    const size_t frames = pcm.size() / 2;
    for (size_t i = 0; i < frames; ++i) pcm[i] = static_cast<int16_t>((pcm[2 * i] + pcm[2 * i + 1]) / 2);
    pcm.resize(frames);
}
}  // namespace

struct TAudioBackend::Impl {
    // Recursive: callbacks run under it and may call back in.
    mutable std::recursive_mutex lock;
    // The _any variant, because std::condition_variable does not take a recursive mutex. A wait
    // gives up one level of the lock, so the waiter must hold it exactly once, as WorkerLoop does.
    std::condition_variable_any wake;
    std::thread worker;
    bool quit = false;

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCDEVICEPAUSESOFT pauseDevice = nullptr;
    LPALCDEVICERESUMESOFT resumeDevice = nullptr;
    // Atomic, so ErrorGetCode can read it without the lock. Each success overwrites it too: it
    // tells about the latest call, including one made from a callback.
    std::atomic<int> error{kAudioOk};
    std::string loadProblem;  // under lock

    int sampleVolume = 100;
    int streamVolume = 100;
    float distanceFactor = 1.0f;
    float rolloff = 1.0f;
    float doppler = 1.0f;

    // One counter for samples, channels and syncs. 0 stays reserved: it reports failure to callers
    // and marks a channel as a stream.
    uint32_t nextHandle = 1;
    std::unordered_map<HSAMPLE, Sample> samples;
    std::unordered_map<HCHANNEL, Channel> channels;

    bool Fail(int code) {
        error = code;
        return false;
    }
    uint32_t FailHandle(int code) {
        error = code;
        return 0;
    }
    bool Ok() {
        error = kAudioOk;
        return true;
    }
    uint32_t NewHandle() {
        uint32_t h = nextHandle++;
        // After handle 4294967295 the counter wraps to 0 and is moved on to 1.
        if (nextHandle == 0) nextHandle = 1;
        return h;
    }
    // Null for an unknown handle. The pointer survives inserts into the map, even with a rehash,
    // but not the erasing of its entry.
    Channel* FindChannel(HCHANNEL h) {
        auto it = channels.find(h);
        return it == channels.end() ? nullptr : &it->second;
    }
    Sample* FindSample(HSAMPLE h) {
        auto it = samples.find(h);
        return it == samples.end() ? nullptr : &it->second;
    }

    // Source settings from the channel's attributes and the global volumes.
    void ApplyGain(const Channel& c) {
        int global = c.IsStream() ? streamVolume : sampleVolume;
        alSourcef(c.source, AL_GAIN, c.volume / 100.0f * global / 100.0f);
    }
    // A freq of 22050 on data of 44100 gives 0.5: half the speed and an octave lower.
    void ApplyPitch(const Channel& c) {
        alSourcef(c.source, AL_PITCH, static_cast<float>(c.freq) / static_cast<float>(c.rate));
    }
    void ApplyPlacement(const Channel& c) {
        // Positions count from the listener, for 3D channels as well as for panned ones.
        alSourcei(c.source, AL_SOURCE_RELATIVE, AL_TRUE);
        if (c.is3D) {
            SetVector(c.source, AL_POSITION, c.position);
            SetVector(c.source, AL_VELOCITY, c.velocity);
            alSourcef(c.source, AL_ROLLOFF_FACTOR, rolloff);
            alSourcef(c.source, AL_REFERENCE_DISTANCE, c.minDist);
            alSourcef(c.source, AL_MAX_DISTANCE, c.maxDist);
            alSourcef(c.source, AL_CONE_INNER_ANGLE, static_cast<float>(c.insideAngle));
            alSourcef(c.source, AL_CONE_OUTER_ANGLE, static_cast<float>(c.outsideAngle));
            alSourcef(c.source, AL_CONE_OUTER_GAIN, c.outsideVolume / 100.0f);
        } else {
            // Pan places a one-channel source on a half circle in front of
            // the listener; two-channel sources play as they are.
            float a = c.pan / 100.0f * 1.5707963f;
            // Without rolloff the distance does not change the loudness. Pan 0 gives (0, 0, -1),
            // straight ahead; 100 gives (1, 0, 0), fully right; -100 gives (-1, 0, 0), fully left.
            alSourcef(c.source, AL_ROLLOFF_FACTOR, 0.0f);
            alSource3f(c.source, AL_POSITION, std::sin(a), 0.0f, -std::cos(a));
        }
    }
    void ApplyAll(const Channel& c) {
        ApplyGain(c);
        ApplyPitch(c);
        ApplyPlacement(c);
        // A stream must not loop in OpenAL: its source would repeat the queued buffers and not
        // hand them back as processed. FillBuffer and Feed loop a stream by rewinding the decoder.
        alSourcei(c.source, AL_LOOPING, !c.IsStream() && c.Loops() ? AL_TRUE : AL_FALSE);
    }

    // Decodes the next piece of a stream into buffer. With wrap, a looping
    // stream goes on from its start at the end. False when nothing was left.
    bool FillBuffer(Channel& c, ALuint buffer, bool wrap) {
        std::vector<int16_t>& pcm = c.scratch;
        pcm.resize(kStreamBufferFrames * static_cast<size_t>(c.channels));
        size_t got = 0;
        bool rewound = false;
        // A read may give fewer frames than asked, so it goes on until the buffer is full. With
        // 1000 frames left in a looping stream, the next read gives 0, the decoder is rewound, and
        // the remaining 1048 frames come from the start, leaving no gap at the seam.
        while (got < kStreamBufferFrames) {
            size_t n = c.decoder->Read(pcm.data() + got * c.channels, kStreamBufferFrames - got);
            got += n;
            if (n > 0) {
                rewound = false;
                continue;
            }
            // A rewind that gave nothing ends it: an empty file would loop
            // for ever.
            if (!wrap || !c.Loops() || rewound || !c.decoder->Rewind()) {
                c.decoderAtEnd = true;
                break;
            }
            rewound = true;
        }
        // A partly filled buffer still counts, so the tail of a sound is played.
        if (got == 0) return false;
        alBufferData(buffer, Format(c.channels), pcm.data(), static_cast<ALsizei>(got * c.channels * sizeof(int16_t)),
                     c.rate);
        return true;
    }

    // Fills and queues the stream's idle buffers.
    void Feed(Channel& c, bool wrap) {
        while (!c.idleBuffers.empty()) {
            if (c.decoderAtEnd) {
                // The end was reached on an earlier fill. A looping stream takes up again here,
                // even when its loop flag was set only after that end.
                if (!wrap || !c.Loops() || !c.decoder->Rewind()) break;
                c.decoderAtEnd = false;
            }
            ALuint b = c.idleBuffers.back();
            // The buffer leaves the idle list only once it is filled and queued, so a failed fill
            // keeps it for later.
            if (!FillBuffer(c, b, wrap)) break;
            alSourceQueueBuffers(c.source, 1, &b);
            c.idleBuffers.pop_back();
        }
    }

    // Ends playback without an end callback, because Service passes over channels that are not
    // playing. A sample's channel keeps its buffer attached and can be played again.
    void StopSource(Channel& c) {
        // Must come first: OpenAL refuses to change the buffer of a playing or paused source.
        alSourceStop(c.source);
        if (c.IsStream()) {
            alSourcei(c.source, AL_BUFFER, 0);  // unqueues everything
            // With the queue emptied all four buffers are free, whatever the list held before.
            c.idleBuffers.assign(std::begin(c.buffers), std::end(c.buffers));
        }
        c.playing = false;
    }

    // The loop flag is usually set just after the stream starts, so the
    // first buffers never wrap; the worker wraps when it feeds the rest.
    void StartStream(Channel& c, bool fromStart) {
        if (fromStart) {
            StopSource(c);
            // When the rewind fails nothing is queued by the Feed below, and the worker reports
            // the end on its next round unless the stream loops and a later rewind works.
            c.decoderAtEnd = !c.decoder->Rewind();
        }
        Feed(c, false);
        alSourcePlay(c.source);
        c.playing = true;
    }

    // Called by the worker: keeps a stream fed, notices ends. Returns true
    // when the channel just ended.
    bool Service(Channel& c) {
        // Stopped channels and those whose end was already reported are skipped, so each start
        // gives at most one end.
        if (!c.playing) return false;
        ALint state = AL_STOPPED;
        if (c.IsStream()) {
            ALint processed = 0;
            alGetSourcei(c.source, AL_BUFFERS_PROCESSED, &processed);
            // Takes back the buffers already played so that Feed can fill them again. They have to
            // leave the queue before new data may go into them.
            while (processed-- > 0) {
                ALuint b = 0;
                alSourceUnqueueBuffers(c.source, 1, &b);
                c.idleBuffers.push_back(b);
            }
            Feed(c, true);
            alGetSourcei(c.source, AL_SOURCE_STATE, &state);
            if (state == AL_PLAYING || state == AL_PAUSED) return false;
            // The source has stopped. Only an empty queue after feeding means that the stream is
            // over.
            ALint queued = 0;
            alGetSourcei(c.source, AL_BUFFERS_QUEUED, &queued);
            if (queued > 0) {
                // The worker fell behind and the source ran dry: go on.
                alSourcePlay(c.source);
                return false;
            }
        } else {
            alGetSourcei(c.source, AL_SOURCE_STATE, &state);
            // A looping sample stays in the playing state, so it does not end by itself.
            if (state == AL_PLAYING || state == AL_PAUSED) return false;
        }
        c.playing = false;
        return true;
    }

    // Holds the lock except while waiting, which is when calls from other threads get their turn.
    void WorkerLoop() {
        std::unique_lock<std::recursive_mutex> guard(lock);
        while (!quit) {
            // Ends are gathered first and the callbacks run afterwards: a callback may create or
            // free channels, which would invalidate the iteration over the map. The Sync is copied
            // for the same reason.
            std::vector<std::pair<HCHANNEL, Sync>> ended;
            for (auto& [handle, c] : channels)
                if (Service(c))
                    for (const Sync& s : c.syncs) ended.emplace_back(handle, s);
            // Still under the lock: a channel stopped or freed meanwhile by
            // another thread cannot be called back after its call returned.
            for (const auto& e : ended) {
                const HCHANNEL handle = e.first;
                const Sync& s = e.second;
                Channel* c = FindChannel(handle);
                // An earlier callback of this round may have freed the channel, or, as checked
                // next, removed this sync.
                if (!c) continue;
                bool stillSet = std::any_of(c->syncs.begin(), c->syncs.end(),
                                            [&](const Sync& x) { return x.handle == s.handle; });
                if (stillSet) s.proc(s.handle, handle, 0, s.user);
            }
            // Wakes after 5 ms for the next round, or at once when Free sets quit and notifies.
            wake.wait_for(guard, kWorkerPeriod, [this] { return quit; });
        }
    }

    // Leaves the channelList of a sample alone, so a sample's channel may be deleted only on the
    // way to deleting the sample itself.
    void DeleteChannel(HCHANNEL h) {
        Channel* c = FindChannel(h);
        if (!c) return;
        // Detaches a stream's buffers, and the source goes before them: OpenAL does not delete a
        // buffer that a source still uses.
        StopSource(*c);
        alDeleteSources(1, &c->source);
        if (c->IsStream()) alDeleteBuffers(kStreamBuffers, c->buffers);
        channels.erase(h);
    }

    void DeleteSample(HSAMPLE h) {
        Sample* s = FindSample(h);
        if (!s) return;
        // The channels go first for the same reason: their sources hold the shared buffer.
        for (HCHANNEL ch : s->channelList) DeleteChannel(ch);
        alDeleteBuffers(1, &s->buffer);
        samples.erase(h);
    }

    void ApplyOutputVolume() {
        // Without a context the value is just remembered; Init applies it later.
        if (context) alListenerf(AL_GAIN, g_OutputVolume / 100.0f);
    }
};

// Opens nothing yet; the device and the worker come with Init.
TAudioBackend::TAudioBackend() : impl(std::make_unique<Impl>()) {}

std::string TAudioBackend::LoadProblem() const {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    return impl->loadProblem;
}

// Hands over the collected text and leaves it empty, so each message is given out once, whichever
// backend asks.
std::string TAudioBackend::TakeDiagnostics() {
    std::lock_guard<std::mutex> guard(g_DiagnosticsLock);
    return std::exchange(g_Diagnostics, std::string());
}

// Without a running device Free changes nothing but the error code, so destroying an unused or
// already freed backend is fine.
TAudioBackend::~TAudioBackend() { Free(); }

bool TAudioBackend::Init(int device, uint32_t freq, uint32_t /*flags*/, void* /*window*/) {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    // A second Init needs a Free before it.
    if (impl->device) return impl->Fail(kAudioErrorAlready);
    // Both accepted values open the system's default output.
    if (device != -1 && device != kAudioDefaultDevice) return impl->Fail(kAudioErrorDevice);
    // Has to come before the first OpenAL call, which reads the environment variable set there.
    QuietAudioLibraries();
    ALCdevice* dev = alcOpenDevice(nullptr);
    if (!dev) {
        AddDiagnostic("OpenAL: no output device could be opened");
        return impl->Fail(kAudioErrorDevice);
    }
    // With the extension the name is that of the actual output; without it the plain device name
    // has to do.
    const ALCchar* name = alcIsExtensionPresent(dev, "ALC_ENUMERATE_ALL_EXT")
                              ? alcGetString(dev, ALC_ALL_DEVICES_SPECIFIER)
                              : alcGetString(dev, ALC_DEVICE_SPECIFIER);
    if (name && std::strcmp(name, kSilentDeviceName) == 0) {
        alcCloseDevice(dev);
        AddDiagnostic("OpenAL: the only output is \"No Output\"");
        return impl->Fail(kAudioErrorDevice);
    }
    // A zero-terminated list of pairs. With freq 0 no list is passed and OpenAL picks the rate.
    const ALCint attrs[] = {ALC_FREQUENCY, static_cast<ALCint>(freq), 0};
    ALCcontext* ctx = alcCreateContext(dev, freq ? attrs : nullptr);
    if (!ctx || !alcMakeContextCurrent(ctx)) {
        if (ctx) alcDestroyContext(ctx);
        alcCloseDevice(dev);
        AddDiagnostic("OpenAL: the output device opened but cannot play");
        return impl->Fail(kAudioErrorInit);
    }
    impl->device = dev;
    impl->context = ctx;
    // Without this extension both pointers stay null, and Start and Stop succeed without touching
    // the output.
    if (alcIsExtensionPresent(dev, "ALC_SOFT_pause_device")) {
        impl->pauseDevice = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(dev, "alcDevicePauseSOFT"));
        impl->resumeDevice = reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(dev, "alcDeviceResumeSOFT"));
    }
    // The gain falls with the distance from minDist on: at minDist 2 and rolloff 1 a source 8
    // units away gets 2 / (2 + 6) = 0.25. Beyond maxDist it falls no further.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(impl->doppler);
    alSpeedOfSound(kSpeedOfSound * impl->distanceFactor);
    impl->ApplyOutputVolume();
    // Cleared again for an Init after Free. The worker starts last, when the device and the
    // context are in place, and waits for the lock until this call returns.
    impl->quit = false;
    impl->worker = std::thread([this] { impl->WorkerLoop(); });
    return impl->Ok();
}

int TAudioBackend::ErrorGetCode() const { return impl->error; }

bool TAudioBackend::Start() {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    if (!impl->device) return impl->Fail(kAudioErrorInit);
    if (impl->resumeDevice) impl->resumeDevice(impl->device);
    return impl->Ok();
}

bool TAudioBackend::Stop() {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    if (!impl->device) return impl->Fail(kAudioErrorInit);
    if (impl->pauseDevice) impl->pauseDevice(impl->device);
    return impl->Ok();
}

bool TAudioBackend::Free() {
    {
        // A scope of its own, so that the lock is released before the join; the worker needs it to
        // finish its round and see quit.
        std::lock_guard<std::recursive_mutex> guard(impl->lock);
        if (!impl->device) return impl->Fail(kAudioErrorInit);
        impl->quit = true;
    }
    impl->wake.notify_all();
    // Not under the lock: the worker may be finishing a callback.
    if (impl->worker.joinable()) impl->worker.join();

    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    // Handles are collected first because deleting erases from the map being walked. Deleting the
    // samples takes their channels along, so what is left in channels afterwards are the streams.
    std::vector<HSAMPLE> sampleHandles;
    for (auto& [h, s] : impl->samples) sampleHandles.push_back(h);
    for (HSAMPLE h : sampleHandles) impl->DeleteSample(h);
    std::vector<HCHANNEL> streamHandles;
    for (auto& [h, c] : impl->channels) streamHandles.push_back(h);
    for (HCHANNEL h : streamHandles) impl->DeleteChannel(h);
    // A current context cannot be destroyed, and a device cannot be closed while it still has one,
    // hence this order. Volumes and 3D factors are kept for the next Init.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(impl->context);
    alcCloseDevice(impl->device);
    impl->context = nullptr;
    impl->device = nullptr;
    impl->pauseDevice = nullptr;
    impl->resumeDevice = nullptr;
    return impl->Ok();
}

int TAudioBackend::GetVolume() const { return g_OutputVolume; }

// Works before Init as well. A value outside 0 to 100 is refused, not clamped, and leaves the old
// level.
bool TAudioBackend::SetVolume(int percent) {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    if (percent < 0 || percent > 100) return impl->Fail(kAudioErrorIllegalParam);
    g_OutputVolume = percent;
    impl->ApplyOutputVolume();
    return impl->Ok();
}

// Scales all samples or all streams as a group. The value is checked before the option, so a bad
// value with an unknown option reports the value.
bool TAudioBackend::SetConfig(int option, int value) {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    if (value < 0 || value > 100) return impl->Fail(kAudioErrorIllegalParam);
    bool streams;
    if (option == kAudioConfigSampleVolume) {
        impl->sampleVolume = value;
        streams = false;
    } else if (option == kAudioConfigStreamVolume) {
        impl->streamVolume = value;
        streams = true;
    } else {
        return impl->Fail(kAudioErrorIllegalType);
    }
    // Channels already made are adjusted at once; later ones read the new volume in ApplyGain.
    for (auto& [h, c] : impl->channels)
        if (c.IsStream() == streams) impl->ApplyGain(c);
    return impl->Ok();
}

// Values out of range leave the factor as it was: distance must be above 0, while 0 is allowed for
// the other two and switches their effect off.
bool TAudioBackend::Set3DFactors(float distance, float rolloff, float doppler) {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    if (!impl->device) return impl->Fail(kAudioErrorInit);
    if (distance > 0) impl->distanceFactor = distance;
    if (rolloff >= 0) impl->rolloff = rolloff;
    if (doppler >= 0) impl->doppler = doppler;
    alDopplerFactor(impl->doppler);
    alSpeedOfSound(kSpeedOfSound * impl->distanceFactor);
    for (auto& [h, c] : impl->channels)
        if (c.is3D) alSourcef(c.source, AL_ROLLOFF_FACTOR, impl->rolloff);
    return impl->Ok();
}

// The 3D setters reach OpenAL at once, so nothing is waiting to be applied; only the device is
// checked.
bool TAudioBackend::Apply3D() {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    return impl->device ? impl->Ok() : impl->Fail(kAudioErrorInit);
}

// With fromMemory, file points to the data and offset and length select the part to read;
// otherwise it is a path and both are ignored.
HSAMPLE TAudioBackend::SampleLoad(bool fromMemory, const void* file, uint32_t offset, uint32_t length,
                                  uint32_t maxChannels, uint32_t flags) {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    impl->loadProblem.clear();
    if (!impl->device) return impl->FailHandle(kAudioErrorInit);
    if (!file || maxChannels < 1) return impl->FailHandle(kAudioErrorIllegalParam);
    TSoundDecoder decoder;
    bool opened = fromMemory ? decoder.OpenMemory(static_cast<const uint8_t*>(file) + offset, length)
                             : decoder.OpenFile(static_cast<const char*>(file));
    // Kept even when opening worked, so LoadProblem can be asked after either outcome.
    impl->loadProblem = decoder.Problem();
    if (!opened) return impl->FailHandle(fromMemory ? kAudioErrorFormat : kAudioErrorFileOpen);

    Sample s;
    s.channels = decoder.Channels();
    s.rate = decoder.SampleRate();
    s.flags = flags;
    s.maxChannels = maxChannels;
    // Starts at the data's own rate, which gives a pitch of 1.
    s.info.freq = static_cast<uint32_t>(s.rate);
    if (decoder.ReadAll(s.pcm, kMaxSampleFrames) == 0) return impl->FailHandle(kAudioErrorFormat);
    // OpenAL places only one-channel buffers in space; two-channel data would ignore its position.
    if ((flags & kAudioSample3D) && s.channels == 2) {
        DownmixToMono(s.pcm);
        s.channels = 1;
    }
    // Clears an older error, so the check below speaks only of the two calls in between.
    alGetError();
    alGenBuffers(1, &s.buffer);
    alBufferData(s.buffer, Format(s.channels), s.pcm.data(), static_cast<ALsizei>(s.pcm.size() * sizeof(int16_t)),
                 s.rate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &s.buffer);
        return impl->FailHandle(kAudioErrorUnknown);
    }
    // The buffer holds its own copy now.
    s.pcm.clear();
    s.pcm.shrink_to_fit();
    HSAMPLE h = impl->NewHandle();
    impl->samples.emplace(h, std::move(s));
    impl->Ok();
    return h;
}

// Reuses an idle channel of the sample unless onlyNew is set, and otherwise makes one while fewer
// than maxChannels exist. With a limit of 3 and three sounds playing, a fourth request fails with
// kAudioErrorNoChannel.
HCHANNEL TAudioBackend::SampleGetChannel(HSAMPLE sample, bool onlyNew) {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    Sample* s = impl->FindSample(sample);
    if (!s) return impl->FailHandle(kAudioErrorHandle);
    // Resets the channel to the sample's present defaults, so a reused one keeps neither the
    // volume nor the callbacks of its last use.
    auto setup = [&](Channel& c) {
        c.flags = s->flags;
        c.is3D = (s->flags & kAudioSample3D) != 0;
        c.volume = static_cast<int>(s->info.volume);
        c.pan = s->info.pan;
        c.freq = static_cast<int>(s->info.freq);
        c.rate = s->rate;
        c.channels = s->channels;
        c.syncs.clear();
        impl->ApplyAll(c);
    };
    if (!onlyNew) {
        for (HCHANNEL ch : s->channelList) {
            Channel& c = impl->channels.at(ch);
            ALint state = AL_STOPPED;
            alGetSourcei(c.source, AL_SOURCE_STATE, &state);
            // Asks the source itself, so a sound that has just run out can be reused before the
            // worker notices.
            if (state == AL_PLAYING || state == AL_PAUSED) continue;
            impl->StopSource(c);
            setup(c);
            impl->Ok();
            return ch;
        }
    }
    // Idle channels count too, so with onlyNew the limit is on channels ever made for this sample.
    if (s->channelList.size() >= s->maxChannels) return impl->FailHandle(kAudioErrorNoChannel);
    Channel c;
    c.sample = sample;
    alGetError();
    alGenSources(1, &c.source);
    if (alGetError() != AL_NO_ERROR) return impl->FailHandle(kAudioErrorNoChannel);
    alSourcei(c.source, AL_BUFFER, static_cast<ALint>(s->buffer));
    setup(c);
    HCHANNEL h = impl->NewHandle();
    impl->channels.emplace(h, std::move(c));
    s->channelList.push_back(h);
    impl->Ok();
    return h;
}

bool TAudioBackend::SampleGetInfo(HSAMPLE sample, TSampleInfo& info) {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    Sample* s = impl->FindSample(sample);
    if (!s) return impl->Fail(kAudioErrorHandle);
    info = s->info;
    return impl->Ok();
}

// Clamps instead of refusing. The volume is unsigned and needs only an upper limit.
bool TAudioBackend::SampleSetInfo(HSAMPLE sample, const TSampleInfo& info) {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    Sample* s = impl->FindSample(sample);
    if (!s) return impl->Fail(kAudioErrorHandle);
    s->info.freq = std::clamp<uint32_t>(info.freq, kMinFrequency, kMaxFrequency);
    s->info.volume = std::min<uint32_t>(info.volume, 100);
    s->info.pan = std::clamp<int32_t>(info.pan, -100, 100);
    return impl->Ok();
}

bool TAudioBackend::SampleStop(HSAMPLE sample) {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    Sample* s = impl->FindSample(sample);
    if (!s) return impl->Fail(kAudioErrorHandle);
    // at() finds each entry, because a sample's channels are erased only together with the sample.
    for (HCHANNEL ch : s->channelList) impl->StopSource(impl->channels.at(ch));
    return impl->Ok();
}

bool TAudioBackend::SampleFree(HSAMPLE sample) {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    if (!impl->FindSample(sample)) return impl->Fail(kAudioErrorHandle);
    impl->DeleteSample(sample);
    return impl->Ok();
}

// Takes its source the way SampleLoad does, but decodes no sound into buffers yet; that begins
// with ChannelPlay.
HSTREAM TAudioBackend::StreamCreateFile(bool fromMemory, const void* file, uint32_t offset, uint32_t length,
                                        uint32_t flags) {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    impl->loadProblem.clear();
    if (!impl->device) return impl->FailHandle(kAudioErrorInit);
    if (!file) return impl->FailHandle(kAudioErrorIllegalParam);
    auto decoder = std::make_unique<TSoundDecoder>();
    bool opened = fromMemory ? decoder->OpenMemory(static_cast<const uint8_t*>(file) + offset, length)
                             : decoder->OpenFile(static_cast<const char*>(file));
    impl->loadProblem = decoder->Problem();
    if (!opened) return impl->FailHandle(fromMemory ? kAudioErrorFormat : kAudioErrorFileOpen);

    Channel c;
    c.channels = decoder->Channels();
    c.rate = decoder->SampleRate();
    c.freq = c.rate;
    c.flags = flags;
    // A two-channel stream asked for as 3D plays as a plain one, and the 3D setters then answer
    // kAudioErrorNo3D. Samples are mixed down instead.
    c.is3D = (flags & kAudioSample3D) != 0 && c.channels == 1;
    c.decoder = std::move(decoder);
    alGetError();
    alGenSources(1, &c.source);
    alGenBuffers(kStreamBuffers, c.buffers);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &c.source);
        alDeleteBuffers(kStreamBuffers, c.buffers);
        return impl->FailHandle(kAudioErrorUnknown);
    }
    c.idleBuffers.assign(std::begin(c.buffers), std::end(c.buffers));
    impl->ApplyAll(c);
    HSTREAM h = impl->NewHandle();
    impl->channels.emplace(h, std::move(c));
    impl->Ok();
    return h;
}

bool TAudioBackend::StreamFree(HSTREAM stream) {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    Channel* c = impl->FindChannel(stream);
    // A sample's channel is refused: freeing it here would leave its handle in the sample's
    // channelList.
    if (!c || !c->IsStream()) return impl->Fail(kAudioErrorHandle);
    impl->DeleteChannel(stream);
    return impl->Ok();
}

// Without restart a playing channel is left alone. A stream stopped before its end goes on from
// where its decoder stands, and one whose decoder has reached the end starts over.
bool TAudioBackend::ChannelPlay(HCHANNEL channel, bool restart) {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    Channel* c = impl->FindChannel(channel);
    if (!c) return impl->Fail(kAudioErrorHandle);
    if (!restart && c->playing) return impl->Ok();
    if (c->IsStream()) {
        impl->StartStream(*c, restart || c->decoderAtEnd);
    } else {
        if (restart) alSourceRewind(c->source);
        alSourcePlay(c->source);
        c->playing = true;
    }
    return impl->Ok();
}

// Stopping by hand does not trigger the end callbacks.
bool TAudioBackend::ChannelStop(HCHANNEL channel) {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    Channel* c = impl->FindChannel(channel);
    if (!c) return impl->Fail(kAudioErrorHandle);
    impl->StopSource(*c);
    return impl->Ok();
}

int TAudioBackend::ChannelIsActive(HCHANNEL channel) {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    Channel* c = impl->FindChannel(channel);
    if (!c) {
        // An unknown handle also reads as stopped; the error code tells the two apart.
        impl->Fail(kAudioErrorHandle);
        return kAudioStopped;
    }
    impl->Ok();
    if (!c->playing) return kAudioStopped;
    // A stream plays until the worker has seen its last buffer out; a
    // sample's source knows by itself.
    if (c->IsStream()) return kAudioPlaying;
    ALint state = AL_STOPPED;
    alGetSourcei(c->source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED ? kAudioPlaying : kAudioStopped;
}

bool TAudioBackend::ChannelSetFlags(HCHANNEL channel, uint32_t flags) {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    Channel* c = impl->FindChannel(channel);
    if (!c) return impl->Fail(kAudioErrorHandle);
    // Only the loop bit can change after creation; the others keep their value whatever is passed.
    c->flags = (c->flags & ~kAudioLoop) | (flags & kAudioLoop);
    // A stream's worker reads the flag when it reaches the end.
    if (!c->IsStream()) alSourcei(c->source, AL_LOOPING, c->Loops() ? AL_TRUE : AL_FALSE);
    return impl->Ok();
}

// -1 leaves a value as it is, and a freq of 0 goes back to the data's own rate. Other values are
// clamped to their range.
bool TAudioBackend::ChannelSetAttributes(HCHANNEL channel, int freq, int volume, int pan) {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    Channel* c = impl->FindChannel(channel);
    if (!c) return impl->Fail(kAudioErrorHandle);
    if (freq != -1) c->freq = std::clamp(freq == 0 ? c->rate : freq, kMinFrequency, kMaxFrequency);
    if (volume != -1) c->volume = std::clamp(volume, 0, 100);
    if (pan != -1) c->pan = std::clamp(pan, -100, 100);
    impl->ApplyGain(*c);
    impl->ApplyPitch(*c);
    // Placement uses the pan only for channels that are not 3D.
    if (!c->is3D) impl->ApplyPlacement(*c);
    return impl->Ok();
}

bool TAudioBackend::ChannelSet3DAttributes(HCHANNEL channel, int mode, float minDist, float maxDist,
                                           int insideAngle, int outsideAngle, int outsideVolume) {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    Channel* c = impl->FindChannel(channel);
    if (!c) return impl->Fail(kAudioErrorHandle);
    if (!c->is3D) return impl->Fail(kAudioErrorNo3D);
    // Only these two modes are accepted, and neither changes how the channel is placed.
    if (mode != 0 && mode != -1) return impl->Fail(kAudioErrorIllegalParam);
    // Distances of 0 or less, like angles and volumes of -1, keep the present setting.
    if (minDist > 0) c->minDist = minDist;
    if (maxDist > 0) c->maxDist = maxDist;
    // Keeps the range valid: with a maxDist of 10, a new minDist of 20 raises maxDist to 20.
    if (c->maxDist < c->minDist) c->maxDist = c->minDist;
    if (insideAngle != -1) c->insideAngle = std::clamp(insideAngle, 0, 360);
    if (outsideAngle != -1) c->outsideAngle = std::clamp(outsideAngle, 0, 360);
    if (outsideVolume != -1) c->outsideVolume = std::clamp(outsideVolume, 0, 100);
    impl->ApplyPlacement(*c);
    return impl->Ok();
}

bool TAudioBackend::ChannelSet3DPosition(HCHANNEL channel, const Vec3* position, const Vec3* /*orientation*/,
                                         const Vec3* velocity) {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    Channel* c = impl->FindChannel(channel);
    if (!c) return impl->Fail(kAudioErrorHandle);
    if (!c->is3D) return impl->Fail(kAudioErrorNo3D);
    // A null pointer keeps the last value, so position and velocity can be updated separately.
    if (position) c->position = *position;
    if (velocity) c->velocity = *velocity;
    impl->ApplyPlacement(*c);
    return impl->Ok();
}

// Registers a callback for the channel's end. The worker runs it on its own thread with the lock
// held, so a slow one delays the other streams and calls.
HSYNC TAudioBackend::ChannelSetSync(HCHANNEL channel, uint32_t type, uint64_t /*param*/, SyncProc proc, void* user) {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    Channel* c = impl->FindChannel(channel);
    if (!c) return impl->FailHandle(kAudioErrorHandle);
    if (type != kAudioSyncEnd) return impl->FailHandle(kAudioErrorIllegalType);
    if (!proc) return impl->FailHandle(kAudioErrorIllegalParam);
    // Setting the same proc with the same user again returns the first handle, so the end is not
    // reported twice.
    for (const Sync& s : c->syncs)
        if (s.proc == proc && s.user == user) {
            impl->Ok();
            return s.handle;
        }
    Sync s{impl->NewHandle(), proc, user};
    c->syncs.push_back(s);
    impl->Ok();
    return s.handle;
}

// Once this returns, the callback is not started any more: the worker looks the sync up again
// under the lock before each call.
bool TAudioBackend::ChannelRemoveSync(HCHANNEL channel, HSYNC sync) {
    std::lock_guard<std::recursive_mutex> guard(impl->lock);
    Channel* c = impl->FindChannel(channel);
    if (!c) return impl->Fail(kAudioErrorHandle);
    auto it = std::find_if(c->syncs.begin(), c->syncs.end(), [&](const Sync& s) { return s.handle == sync; });
    if (it == c->syncs.end()) return impl->Fail(kAudioErrorHandle);
    c->syncs.erase(it);
    return impl->Ok();
}
