// How much of a test shape survives the depth test, measured without ever
// waiting for the GPU. The shape is counted twice with occlusion queries,
// once whole (depth test off) and once as far as it passes the depth test;
// the queries come in two pairs used in alternate frames: each measurement
// issues one pair and reads the other, issued the measurement before, so the
// counts are (nearly always) ready and the answer lags one frame; counts not
// ready yet are never waited for: the last ones stand. A device
// without occlusion queries leaves the pairs unavailable.
// Depends on the render device's query pool (g_Device).
#pragma once

#include <cstdint>
#include <functional>

class TOcclusionPairs {
public:
    // Takes four queries from the device (none when it has no queries);
    // true when they are available. Starts with pair 0 and zero counts.
    // The owner gives them back with Release before the device goes.
    bool Create();
    // Gives the queries back; safe to call twice.
    void Release();
    bool Available() const { return available; }

    // Issues this measurement's pair around two draws of the shape, the
    // first with the depth test off, the second with it on; colour and
    // depth writes are off for both, and every state touched is left as it
    // was found. Then switches pairs and reads the counts of the other one.
    // Does nothing when the queries are not available.
    void Measure(const std::function<void()>& drawShape);
    // Pixels counted in the pair read by the last Measure: the whole shape,
    // and what of it passed the depth test; the counts of the last pair that
    // was ready when its results were not there yet. Both 0 before any.
    uint32_t Total() const { return total; }
    uint32_t Visible() const { return visible; }
    // How many Measure calls found their pair's counts ready.
    uint64_t Readings() const { return readings; }
    // The pair the next Measure issues (0 or 1).
    int Pair() const { return pair; }

private:
    int queries[2][2] = {{-1, -1}, {-1, -1}};  // [pair][0] whole, [pair][1] passing
    int pair = 0;
    uint32_t total = 0, visible = 0;
    uint64_t readings = 0;
    bool available = false;
};
