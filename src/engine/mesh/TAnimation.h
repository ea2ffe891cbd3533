// Base of the animation players a model can own. The animation graph is the
// one the engine has. Depends on nothing.
#pragma once

class TAnimation {
public:
    virtual ~TAnimation() = default;
    // Empties the skeleton, clips, nodes and the playing and blend state.
    virtual void Clear() = 0;
    // Advances by the frame time in seconds.
    virtual void Update(float seconds) = 0;
    // Samples the current clip at the current time into the bones' final matrices.
    virtual void ComputePose() = 0;
};
