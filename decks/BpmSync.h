#pragma once

namespace velmora {

struct DeckContext;

// "A=B" (index 0) and "B=A" (index 1): the following deck takes the other
// deck's shown BPM in one click, through its pitch fader.
class BpmSync {
public:
    explicit BpmSync(DeckContext& ctx) : m_ctx(ctx) {}
    void imgBPMEquals_Click(int index);

private:
    DeckContext& m_ctx;
};

}  // namespace velmora
