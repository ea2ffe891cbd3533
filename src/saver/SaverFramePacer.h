// Frame pacing of the saver: at most N frames a second, so a screensaver on
// a machine without vertical sync does not keep every core busy. Frames are
// due at a steady period from the first one; a frame that comes late moves
// the schedule on instead of letting the following frames hurry to catch up.
#pragma once

#include <chrono>

class SaverFramePacer {
public:
    using Clock = std::chrono::steady_clock;

    // 0: no limit.
    explicit SaverFramePacer(int maxFramesPerSecond = 0) { SetLimit(maxFramesPerSecond); }
    void SetLimit(int maxFramesPerSecond);
    int Limit() const { return limit; }

    // How long to wait at `now` before the next frame is due (zero: draw it).
    Clock::duration Wait(Clock::time_point now) const;
    // The frame starts at `now`: the next one is due a period after it was.
    void FrameStarted(Clock::time_point now);

private:
    int limit = 0;
    Clock::duration period{};
    Clock::time_point due{};
    bool started = false;
};
