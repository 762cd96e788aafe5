#pragma once

namespace velmora {

// What the view widgets read from the engine: the newest samples a player made
// (after its EQ and volumes, mixed to mono) and whether it plays. Read on the UI
// thread; the engine fills it from the audio thread without locking.
class VisualFeed {
public:
    virtual ~VisualFeed() = default;
    // Copies the most recent `frames` mono samples of `player` into `dst`, oldest
    // first; answers how many were copied (fewer when the player made fewer).
    virtual int copyRecentSamples(int player, float* dst, int frames) const = 0;
    virtual bool isPlayerPlaying(int player) const = 0;
    virtual int sampleRate() const = 0;
};

}  // namespace velmora
