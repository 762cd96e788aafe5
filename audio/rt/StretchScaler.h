#pragma once
#include <cstdint>
#include <optional>

#include "audio/rt/OnsetFinder.h"
#include "audio/rt/PhaseVocoder.h"
#include "audio/rt/ResampleScaler.h"
#include "audio/rt/ScalerInterface.h"
#include "audio/rt/SegmentMaker.h"
#include "audio/rt/StretchInput.h"
#include "audio/rt/StretchOutput.h"
#include "audio/rt/StretchTuning.h"

namespace velmora::rt {

// Time-stretch (pitch kept), then rate conversion to the mix rate. Onsets (a
// drum hit, a click, a note) are found ahead (OnsetFinder) and kept whole and
// on time: a segment starts just before each onset, at the moment the onset
// is due, and no segment plays an onset's attack a second time, so no beat is
// dropped, doubled or moved off the grid whatever the ratio. Between one
// onset's segment and the next, the sound goes on through a phase vocoder
// wherever the onsets leave room for its window: a chord's or a piano's
// partials, which never all repeat together, are not joined out of phase at
// every seam, and no part of a drum's tail is heard twice (a seam taken from
// further back in it is heard as the hit again). Hits too close together for
// it are joined by seams (SegmentMaker). Every buffer is sized for the
// highest file rate when the scaler is made, so configuring it for a file's
// rate or a tempo only does arithmetic (the audio thread may do it).
class StretchScaler final : public Scaler {
public:
    using Tuning = StretchTuning;
    static constexpr int kMaxFileRate = 48000;

    StretchScaler();
    explicit StretchScaler(const Tuning& tuning);
    void setMixRate(int rate) { m_mixRate = rate; }
    void reset(double fraction = 0) override;
    int history() const override { return m_resampling ? m_resample.history() : 0; }
    void configure(double fileToMixRatio, double speed) override;
    void render(FrameSource& src, float* out, int frames) override;
    // The tuning in frames, as the last configure worked it out.
    const StretchSizes& sizes() const { return m_sizes; }

private:
    // The stretcher's output at the file rate, as a source for the resampler.
    struct Stretched final : FrameSource {
        StretchScaler* owner = nullptr;
        FrameSource* src = nullptr;
        void pull(float* dst, int frames) override { owner->stretch(*src, dst, frames); }
    };
    // The track pulled into the input as a segment or the vocoder needs it.
    struct Feed final : TrackFeed {
        StretchScaler* owner = nullptr;
        FrameSource* src = nullptr;
        void fill(int64_t until) override { owner->fill(*src, until); }
    };

    void stretch(FrameSource& src, float* out, int frames);
    void makeSegment(FrameSource& src);
    bool startVocoding(FrameSource& src);
    void keepLaid(const float* o, int frames);
    bool beginInPhase(int64_t inputAtNow);
    std::optional<double> heldToTempo(int64_t centre, int64_t segmentAt) const;
    void holdLevelInPhase(float* o, int frames) const;
    void vocode(FrameSource& src, int64_t nextOnset, int64_t nextAnchor);
    void inputLevelFloor(const float* o, int frames, float& whole, float& bright) const;
    void holdToTakenOver(const float* o, const float* was, int frames, float& whole, float& bright) const;
    void fill(FrameSource& src, int64_t until);

    Tuning m_tuning;
    StretchSizes m_sizes;
    int m_mixRate = 44100;
    bool m_resampling = false;
    ResampleScaler m_resample;
    Stretched m_stretched;
    double m_tempo = 1.0;

    StretchInput m_input;
    OnsetFinder m_onsets{m_input};
    SegmentMaker m_segments{m_input};
    double m_ideal = 0;       // input frame the next output frame belongs at
    Continuation m_continuation;
    int64_t m_lastOnset = INT64_MIN / 2;  // the last onset a segment started at
    // The phase vocoder, while the sound between two onsets goes on through it, and its output not yet laid down.
    static constexpr int kVocodedCapacity = 2 * PhaseVocoder::kHop + SegmentMaker::kMaxFade;
    PhaseVocoder m_vocoder;
    bool m_vocoding = false;
    double m_vocodedIdeal = 0;  // input frame the next frame it makes belongs at
    int m_vocodedCount = 0;
    int m_vocodedDone = 0;      // output frames it has made since it took over
    float m_vocodedLow[2] = {};  // the low part of its output so far, as the bright part is split off
    int64_t m_inPhaseFrom = -1;  // its output frame where frames in step with the next onset's segment begin (-1: none)
    float m_inPhaseAlike = 1;    // how alike its sound and the input's were there
    int64_t m_notInPhase = -1;   // the onset whose segment it fades into as it comes (noise before it)
    float m_vocodedLaid[2 * PhaseVocoder::kHop];  // its last hop laid down
    float m_vocoded[2 * kVocodedCapacity];
    float m_vocoderStart[2 * (PhaseVocoder::kWindow + PhaseVocoder::kHop)];  // the sound it goes on from
    StretchOutput m_out;  // output waiting to be taken
};

}  // namespace velmora::rt
