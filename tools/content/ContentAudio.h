// Sounds made from code for the demo: a small synthesiser and writers for
// WAV (16-bit PCM) and OGG Vorbis. Output is deterministic.
#pragma once

#include <string>
#include <vector>

constexpr int kContentSampleRate = 44100;

// Interleaved stereo samples in -1..1.
using StereoBuffer = std::vector<float>;

bool WriteWav(const std::string& path, const StereoBuffer& samples);
// Vorbis at the given quality (0..1), with a fixed stream serial number.
bool WriteOgg(const std::string& path, const StereoBuffer& samples, float quality = 0.4f);

// The demo's music: a calm intro, and a loop that joins itself seamlessly.
StereoBuffer MusicIntro();
StereoBuffer MusicLoop();
// Short effects: a bell chime, a soft click.
StereoBuffer ChimeEffect();
StereoBuffer WindEffect();
StereoBuffer ClickEffect();
// Loops that join themselves without a dip: the wind carried round the
// scene, and the flat bed of breeze and birdsong heard everywhere.
StereoBuffer MeadowBed();
