#include "saver/SaverFramePacer.h"

void SaverFramePacer::SetLimit(int maxFramesPerSecond) {
    limit = maxFramesPerSecond > 0 ? maxFramesPerSecond : 0;
    period = limit ? std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(1000000000LL / limit))
                   : Clock::duration{};
    started = false;
}

SaverFramePacer::Clock::duration SaverFramePacer::Wait(Clock::time_point now) const {
    if (!limit || !started || now >= due) return Clock::duration{};
    return due - now;
}

void SaverFramePacer::FrameStarted(Clock::time_point now) {
    if (!limit) return;
    // On time (or a little early through the sleep's grain): keep the
    // schedule. Late by a period or more: start it again from now.
    due = started && now < due + period ? due + period : now + period;
    started = true;
}
