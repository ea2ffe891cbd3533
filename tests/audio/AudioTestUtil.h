// Helpers for the audio tests: every test program mixes into OpenAL Soft's
// wave writer (configured once per process, before the first device opens),
// synthesised test tones, and level measurements of the written file.
#pragma once

#include <string>
#include <vector>

// The file the output is mixed into. The device writes in real time and
// finishes the file when it closes.
const std::string& AudioOutputFile();
// True when the process runs without an audio device (the no-device run).
bool AudioNoDeviceRun();

enum class ToneFormat { Wav, Ogg, Flac, Mp3, Rf64, Aiff };

// A sine tone; false when this format cannot be written here.
bool WriteTone(const std::string& path, ToneFormat format, double seconds, double hz, double amplitude = 0.5,
               int channels = 1, int rate = 44100);
std::string ReadBytes(const std::string& path);

struct Recording {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved
    double Seconds() const { return channels ? static_cast<double>(samples.size()) / channels / rate : 0; }
    // Root mean square of one channel (or of all, channel -1) between two times.
    double Rms(double from, double to, int channel = -1) const;
    // Zero crossings per second of the first channel, a pitch estimate.
    double CrossingRate(double from, double to) const;
};

// Stretches of sound separated by at least minGap seconds of silence.
struct Segment {
    double start = 0, end = 0;
    double Length() const { return end - start; }
};

Recording ReadRecording(const std::string& path);
std::vector<Segment> AudibleSegments(const Recording& r, double threshold = 0.01, double minGap = 0.05);

void SleepSeconds(double s);
