// The audio back end: sound output with samples (decoded once, played on
// channels), streams (decoded progressively while they play), global volumes,
// 3-D placement relative to a listener at the origin and an end-of-playback
// callback. Handles are 32-bit, 0 means failure; ErrorGetCode tells why.
// Positions use the engine's left-handed convention (+x right, +y up,
// +z ahead of the listener).
//
// One back end is open at a time in a process: the output context is
// process-wide.
//
// Threads: the operations may be called from any thread. A worker thread
// keeps the streams fed and calls the end-of-playback callbacks; callbacks run
// while the back end's lock is held, so they may call back into it, and a
// channel stopped or freed by another thread never sees a callback after the
// call returns.
//
// Depends on OpenAL Soft and the sound decoder (only inside the .cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Math3D.h"

using HSAMPLE = uint32_t;
using HSTREAM = uint32_t;
using HCHANNEL = uint32_t;  // a sample's channel or a stream
using HSYNC = uint32_t;
using SyncProc = void (*)(HSYNC sync, HCHANNEL channel, uint32_t data, void* user);

constexpr int kAudioDefaultDevice = 1;
constexpr uint32_t kAudioInit3D = 4;

// Load and channel flags.
constexpr uint32_t kAudioLoop = 4;
constexpr uint32_t kAudioSample3D = 8;

// SetConfig options: the global volume of every sample / every stream.
constexpr int kAudioConfigSampleVolume = 4;
constexpr int kAudioConfigStreamVolume = 5;

// ChannelSetSync types.
constexpr uint32_t kAudioSyncEnd = 2;

// ChannelIsActive results.
constexpr int kAudioStopped = 0;
constexpr int kAudioPlaying = 1;

// ErrorGetCode results.
constexpr int kAudioOk = 0;
constexpr int kAudioErrorFileOpen = 2;
constexpr int kAudioErrorHandle = 5;
constexpr int kAudioErrorFormat = 6;
constexpr int kAudioErrorInit = 8;
constexpr int kAudioErrorAlready = 14;
constexpr int kAudioErrorNoChannel = 18;
constexpr int kAudioErrorIllegalType = 19;
constexpr int kAudioErrorIllegalParam = 20;
constexpr int kAudioErrorNo3D = 21;
constexpr int kAudioErrorDevice = 23;
constexpr int kAudioErrorUnknown = -1;

// Default attributes of a sample's future channels.
struct TSampleInfo {
    uint32_t freq = 44100;  // Hz
    uint32_t volume = 100;  // 0..100
    int32_t pan = 0;        // -100 (left) .. 100 (right)
};

class TAudioBackend {
public:
    // Longest sample, in frames, that is decoded into memory.
    static constexpr uint32_t kMaxSampleFrames = 48000u * 60u * 5u;
    static constexpr int kMinFrequency = 100;
    static constexpr int kMaxFrequency = 100000;

    TAudioBackend();
    // Frees the output when still initialised.
    ~TAudioBackend();
    TAudioBackend(const TAudioBackend&) = delete;
    TAudioBackend& operator=(const TAudioBackend&) = delete;

    // Opens the default output device (device -1 or 1) at the given rate.
    // A machine whose only output is the "No Output" device has none. What
    // the audio libraries have to say on the way (ALSA's errors, OpenAL
    // Soft's log) does not reach standard error: it is kept for
    // TakeDiagnostics, unless the user set ALSOFT_LOGLEVEL.
    bool Init(int device, uint32_t freq, uint32_t flags, void* window);
    // The audio libraries' messages since the last call, one a line, and
    // why the last Init failed; cleared by the call.
    static std::string TakeDiagnostics();
    int ErrorGetCode() const;
    // Why the last SampleLoad or StreamCreateFile could not read its sound,
    // in a few words; empty when it could.
    std::string LoadProblem() const;
    bool Start();  // output runs (it does after Init)
    bool Stop();   // output pauses
    bool Free();   // everything loaded is freed, the device closed

    // Output volume in percent. It is a level of the process's output
    // stage, kept across Init and Free the way a mixer level would be; the
    // device, when open, plays at it.
    int GetVolume() const;
    bool SetVolume(int percent);
    // kAudioConfigSampleVolume / kAudioConfigStreamVolume, 0..100.
    bool SetConfig(int option, int value);
    // Negative values keep the current factor.
    bool Set3DFactors(float distance, float rolloff, float doppler);
    // Changes apply as they are made, so nothing is ever pending.
    bool Apply3D();

    // fromMemory: file is a block of length bytes that is copied; else a
    // path (offset and length ignored). maxChannels: how many channels of
    // it may play at once. flags: kAudioLoop, kAudioSample3D (a 3-D sample
    // is mixed down to one channel).
    HSAMPLE SampleLoad(bool fromMemory, const void* file, uint32_t offset, uint32_t length, uint32_t maxChannels,
                       uint32_t flags);
    // A channel with the sample's current defaults: a channel of the sample
    // that is not playing, or a new one while fewer than its maximum exist.
    HCHANNEL SampleGetChannel(HSAMPLE sample, bool onlyNew);
    bool SampleGetInfo(HSAMPLE sample, TSampleInfo& info);
    // Only frequency, volume and pan are taken; channels made later use them.
    bool SampleSetInfo(HSAMPLE sample, const TSampleInfo& info);
    bool SampleStop(HSAMPLE sample);
    bool SampleFree(HSAMPLE sample);

    // fromMemory: file is a block of length bytes that must outlive the
    // stream (it is read while the stream plays).
    HSTREAM StreamCreateFile(bool fromMemory, const void* file, uint32_t offset, uint32_t length, uint32_t flags);
    bool StreamFree(HSTREAM stream);

    bool ChannelPlay(HCHANNEL channel, bool restart);
    bool ChannelStop(HCHANNEL channel);
    int ChannelIsActive(HCHANNEL channel);
    bool ChannelSetFlags(HCHANNEL channel, uint32_t flags);
    // -1 keeps a value.
    bool ChannelSetAttributes(HCHANNEL channel, int freq, int volume, int pan);
    // Negative distances and -1 angles / volume keep a value. Mode 0 only.
    bool ChannelSet3DAttributes(HCHANNEL channel, int mode, float minDist, float maxDist, int insideAngle,
                                int outsideAngle, int outsideVolume);
    // Null pointers keep a value; orientation is not supported and ignored.
    bool ChannelSet3DPosition(HCHANNEL channel, const Vec3* position, const Vec3* orientation, const Vec3* velocity);
    // kAudioSyncEnd: proc runs on the worker thread when the channel
    // reaches its end. Setting the same proc and user again on a channel
    // gives the existing sync.
    HSYNC ChannelSetSync(HCHANNEL channel, uint32_t type, uint64_t param, SyncProc proc, void* user);
    bool ChannelRemoveSync(HCHANNEL channel, HSYNC sync);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
