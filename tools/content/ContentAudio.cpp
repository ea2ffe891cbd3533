#include "ContentAudio.h"

#include <sndfile.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>

namespace {
constexpr float kPi = 3.14159265f;

float NoteHz(int midi) { return 440.0f * std::pow(2.0f, (midi - 69) / 12.0f); }

// A soft pad voice: a few detuned harmonics under a slow envelope.
void AddPad(StereoBuffer& out, float start, float length, int midi, float gain, float pan) {
    const int n0 = static_cast<int>(start * kContentSampleRate);
    const int n = static_cast<int>(length * kContentSampleRate);
    const float f = NoteHz(midi);
    for (int i = 0; i < n; ++i) {
        size_t idx = size_t(n0 + i) * 2;
        if (idx + 1 >= out.size()) break;
        float t = float(i) / kContentSampleRate;
        float attack = std::fmin(1.0f, t / 0.6f);
        float release = std::fmin(1.0f, (length - t) / 0.8f);
        float env = attack * std::fmax(0.0f, release);
        float v = std::sin(2 * kPi * f * t) + 0.35f * std::sin(2 * kPi * f * 2.003f * t) +
                  0.2f * std::sin(2 * kPi * f * 0.997f * t) + 0.1f * std::sin(2 * kPi * f * 3.01f * t);
        v *= env * gain;
        out[idx] += v * (1 - pan) * 0.5f;
        out[idx + 1] += v * (1 + pan) * 0.5f;
    }
}

// A plucked bell: decaying partials.
void AddBell(StereoBuffer& out, float start, int midi, float gain, float pan) {
    const int n0 = static_cast<int>(start * kContentSampleRate);
    const int n = static_cast<int>(2.5f * kContentSampleRate);
    const float f = NoteHz(midi);
    for (int i = 0; i < n; ++i) {
        size_t idx = size_t(n0 + i) * 2;
        if (idx + 1 >= out.size()) break;
        float t = float(i) / kContentSampleRate;
        float v = std::exp(-t * 2.5f) * std::sin(2 * kPi * f * t) + 0.5f * std::exp(-t * 4) * std::sin(2 * kPi * f * 2.76f * t) +
                  0.25f * std::exp(-t * 6) * std::sin(2 * kPi * f * 5.4f * t);
        v *= gain * std::fmin(1.0f, t * 400);
        out[idx] += v * (1 - pan) * 0.5f;
        out[idx + 1] += v * (1 + pan) * 0.5f;
    }
}

StereoBuffer Silence(float seconds) { return StereoBuffer(size_t(seconds * kContentSampleRate) * 2, 0.0f); }

void Normalise(StereoBuffer& b, float peak) {
    float m = 0;
    for (float v : b) m = std::fmax(m, std::fabs(v));
    if (m > 0)
        for (float& v : b) v *= peak / m;
}

// A deterministic noise source.
struct Noise {
    uint32_t state = 12345;
    float Next() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / float(1 << 24) * 2 - 1;
    }
};

// Makes the first `length` seconds loop: what was made past them fades in
// over the start as the start fades out, at equal power, so the sample
// after the last one continues where the last one left off and the level
// does not dip at the join.
void CrossfadeLoop(StereoBuffer& b, float length, float overlap) {
    const size_t loop = size_t(length * kContentSampleRate) * 2;
    const size_t fade = std::min(size_t(overlap * kContentSampleRate) * 2, b.size() - std::min(b.size(), loop));
    for (size_t i = 0; i < fade; ++i) {
        const float k = float(i / 2) / float(fade / 2);
        b[i] = b[i] * std::sqrt(k) + b[loop + i] * std::sqrt(1 - k);
    }
    b.resize(loop);
}

// Chords of the pieces: A minor, F, C, G, as MIDI roots with their thirds and fifths.
const int kChords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
const int kMelody[16] = {76, 72, 74, 72, 69, 72, 71, 67, 69, 72, 76, 79, 77, 76, 74, 71};
}  // namespace

bool WriteWav(const std::string& path, const StereoBuffer& samples) {
    SF_INFO info{};
    info.samplerate = kContentSampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    sf_count_t frames = static_cast<sf_count_t>(samples.size() / 2);
    bool ok = sf_writef_float(f, samples.data(), frames) == frames;
    return sf_close(f) == 0 && ok;
}

bool WriteOgg(const std::string& path, const StereoBuffer& samples, float quality) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, kContentSampleRate, quality) != 0) {
        vorbis_info_clear(&vi);
        std::fclose(out);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x56454C4D);  // a fixed serial number keeps the file reproducible
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    ogg_page page;
    bool ok = true;
    while (ogg_stream_flush(&os, &page)) {
        ok = ok && std::fwrite(page.header, 1, page.header_len, out) == size_t(page.header_len);
        ok = ok && std::fwrite(page.body, 1, page.body_len, out) == size_t(page.body_len);
    }
    const size_t frames = samples.size() / 2;
    const size_t chunk = 4096;
    bool eos = false;
    for (size_t pos = 0; !eos;) {
        size_t n = std::min(chunk, frames - pos);
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i) {
                buf[0][i] = samples[(pos + i) * 2];
                buf[1][i] = samples[(pos + i) * 2 + 1];
            }
            pos += n;
        }
        vorbis_analysis_wrote(&vd, static_cast<int>(n));  // 0 marks the end
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &page)) {
                    ok = ok && std::fwrite(page.header, 1, page.header_len, out) == size_t(page.header_len);
                    ok = ok && std::fwrite(page.body, 1, page.body_len, out) == size_t(page.body_len);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        if (n == 0) eos = true;
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return std::fclose(out) == 0 && ok;
}

StereoBuffer MusicIntro() {
    // Eight seconds: the chords fade in, one bell per bar.
    StereoBuffer b = Silence(8.0f);
    for (int bar = 0; bar < 4; ++bar)
        for (int k = 0; k < 3; ++k) AddPad(b, bar * 2.0f, 2.6f, kChords[bar][k], 0.25f * (bar + 1) / 4, k - 1.0f);
    for (int bar = 0; bar < 4; ++bar) AddBell(b, bar * 2.0f + 1.0f, kMelody[bar * 4] , 0.3f, 0.3f);
    Normalise(b, 0.6f);
    return b;
}

StereoBuffer MusicLoop() {
    // Forty-eight seconds in three sections of eight bars: the theme, the
    // theme turned round an octave higher over softer chords, and the theme
    // again with a high echo. The notes of the last bar ring into the start,
    // so the tail is folded back onto the head and the loop has no seam.
    const int bars = 24;
    const float length = bars * 2.0f;
    StereoBuffer b = Silence(length + 3.0f);
    for (int bar = 0; bar < bars; ++bar) {
        const int section = bar / 8;
        const int* c = kChords[bar % 4];
        const float padGain = section == 1 ? 0.17f : 0.22f;
        for (int k = 0; k < 3; ++k)
            AddPad(b, bar * 2.0f, 2.6f, c[k] - (k == 0 ? 12 : 0) + (section == 1 && k > 0 ? 12 : 0), padGain, k - 1.0f);
        for (int beat = 0; beat < 2; ++beat) {
            const int step = (bar * 2 + beat) % 16;
            const int note = section == 1 ? kMelody[15 - step] + 12 : kMelody[step];
            AddBell(b, bar * 2.0f + beat, note, section == 1 ? 0.2f : 0.28f, beat ? 0.5f : -0.5f);
            if (section == 2 && beat == 1) AddBell(b, bar * 2.0f + 1.5f, kMelody[step] + 12, 0.12f, -0.3f);
        }
    }
    size_t loopSamples = size_t(length * kContentSampleRate) * 2;
    for (size_t i = loopSamples; i < b.size(); ++i) b[i - loopSamples] += b[i];
    b.resize(loopSamples);
    Normalise(b, 0.6f);
    return b;
}

StereoBuffer ChimeEffect() {
    StereoBuffer b = Silence(2.5f);
    AddBell(b, 0.0f, 84, 0.5f, 0.0f);
    AddBell(b, 0.12f, 88, 0.4f, 0.0f);
    AddBell(b, 0.24f, 91, 0.35f, 0.0f);
    Normalise(b, 0.8f);
    return b;
}

StereoBuffer WindEffect() {
    // Gusting noise, its gusts a whole number of times round the loop; made
    // longer than the loop and the overrun faded into the start.
    const float length = 6.0f, overlap = 1.0f;
    StereoBuffer b = Silence(length + overlap);
    Noise noise;
    float low = 0, band = 0;
    const size_t frames = b.size() / 2;
    for (size_t i = 0; i < frames; ++i) {
        float t = float(i) / kContentSampleRate;
        float cutoff = 0.02f + 0.012f * std::sin(2 * kPi * t * 2 / length);  // the gusts
        float x = noise.Next();
        low += cutoff * (x - low - band * 0.5f);
        band += cutoff * (x - band);
        float gust = 0.75f + 0.25f * std::sin(2 * kPi * t * 3 / length);
        b[i * 2] = low * gust;
        b[i * 2 + 1] = band * gust * 0.8f;
    }
    CrossfadeLoop(b, length, overlap);
    Normalise(b, 0.7f);
    return b;
}

StereoBuffer MeadowBed() {
    // A soft breeze in both ears and birds calling now here, now there.
    const float length = 20.0f, overlap = 1.5f;
    StereoBuffer b = Silence(length + overlap);
    Noise noise;
    float left = 0, right = 0;
    const size_t frames = b.size() / 2;
    for (size_t i = 0; i < frames; ++i) {
        const float t = float(i) / kContentSampleRate;
        const float swell = 0.8f + 0.2f * std::sin(2 * kPi * t * 2 / length);
        left += 0.012f * (noise.Next() - left);
        right += 0.012f * (noise.Next() - right);
        b[i * 2] = left * swell * 3;
        b[i * 2 + 1] = right * swell * 3;
    }
    // A call: two or three quick chirps sweeping down.
    for (int call = 0; call < 7; ++call) {
        const float start = 0.7f + call * 2.9f + 0.6f * std::sin(float(call) * 1.7f);
        const float pan = std::sin(float(call) * 2.3f) * 0.8f;
        const float pitch = 3200 + 700 * std::sin(float(call) * 0.9f);
        for (int chirp = 0; chirp < 2 + call % 2; ++chirp) {
            const size_t n0 = size_t((start + chirp * 0.16f) * kContentSampleRate);
            const size_t n = size_t(0.09f * kContentSampleRate);
            float phase = 0;
            for (size_t k = 0; k < n && (n0 + k) * 2 + 1 < b.size(); ++k) {
                const float u = float(k) / float(n);
                phase += 2 * kPi * pitch * (1.2f - 0.4f * u) / kContentSampleRate;
                const float v = 0.05f * std::sin(kPi * u) * std::sin(phase);
                b[(n0 + k) * 2] += v * (1 - pan);
                b[(n0 + k) * 2 + 1] += v * (1 + pan);
            }
        }
    }
    CrossfadeLoop(b, length, overlap);
    Normalise(b, 0.5f);
    return b;
}

StereoBuffer ClickEffect() {
    StereoBuffer b = Silence(0.15f);
    Noise noise;
    for (size_t i = 0; i < b.size() / 2; ++i) {
        float t = float(i) / kContentSampleRate;
        float v = std::exp(-t * 90) * (0.6f * std::sin(2 * kPi * 1800 * t) + 0.4f * noise.Next());
        b[i * 2] = b[i * 2 + 1] = v;
    }
    Normalise(b, 0.7f);
    return b;
}
