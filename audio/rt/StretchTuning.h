#pragma once
#include <cstdint>

namespace velmora::rt {

// The time-stretcher's tuning, each value with the reason for it. Times are
// in milliseconds of the file.
struct StretchTuning {
    // Segments between onsets.
    double segmentMs = 40;    // output per segment: long enough that drums and noise are cut rarely
    double driftMs = 6;       // in a tone, the most the tempo's change may add up to over a segment,
    double shortestSegmentMs = 20; // down to segments this short (a voice's vibrato heard off its time beyond)
    double toneLikeness = 0.8; // a seam whose two sides are this alike is in a tone
    double seekMs = 15;       // search either side of the tempo's place: a period of the lowest tones kept whole
    double noiseSeekMs = 8;   // the same after a seam between unlike sounds (noise, a drum's tail), so a tail is
                              // not taken from far back, its louder part heard as the hit again
    double seekPenalty = 0.1; // similarity given up per seek width away from that place: of a tone's near-equal
                              // matches, one period apart, the nearest wins and the output never drifts
    double searchStride = 4;  // frames between the coarse search's first tries (every frame around the best one
                              // follows): a tone's match is wider than that
    double overlapMs = 12;    // cross-fade between segments
    double fractionTaps = 16; // taps of the filter that reads a segment between two frames (0: whole frames only):
                              // a seam half a frame out of phase is heard as a faint buzz under a held tone
    double fractionBeta = 6;  // the Kaiser window's shape of that filter: a short filter's balance of a flat
                              // pass band against ringing
    double highestToneHz = 1000; // the shortest period the seams keep in step with (a voice's or an instrument's
                                 // fundamental; above it the seams match any period anyway)
    double periodTolerance = 0.05; // a lag repeating within this of the best is a period (the shortest such
                                   // is the fundamental, not a multiple of it)
    double toneFadeMs = 16;   // cross-fade between two places in a tone, at most a segment (0: the overlap)
    double noiseFadeMs = 24;  // cross-fade between unlike sounds (noise), at most a segment
    double gapFadeMs = 4;     // speeding up, a cross-fade whose incoming side enters a gap of its high band ends
                              // where the gap begins, but lasts at least this (0: never cut): faded out over the
                              // gap, the sound the last segment would go on with lays its high band into it
    double gapHz = 2000;      // that high band lies above this (a gate closing it over a low and middle band)
    double gapDropDb = 15;    // and a gap is a stretch of it this far under both the incoming side's high band
                              // before it and the outgoing side's there (a shallower fall is a decay, and a fade
                              // cut short over it is heard as a step)
    double unlikeBelow = 0.5; // a seam whose two sides are less alike than this is between unlike sounds
    double sameAbove = 0.999; // and one more alike than this joins the same waveform: nothing to spread out
    double straightAbove = 0.99; // two sides this alike fade by straight ramps, so the same waveform comes out
                                 // unchanged, to the bit
    double levelMatch = 0.9;  // a segment louder at its start than the sound it takes over from, by more than
                              // 1 / this, starts at that sound's level (0: never)
    double levelMatchFloor = 0.25; // but is never turned down by more than this (12 dB): a wrong match must not
                                   // silence a segment
    double levelRecoverDbPerMs = 0.03; // and comes back to its own level no faster than this
    double inputLevelFloor = 1; // but is never turned under the input where the tempo puts it by more than
                                // levelMatch (0: no such floor): a decay or a gate's brief dip played on past
                                // must not pull the output under the input
    double quietMs = 2;       // the input's level there: its quietest stretch this long (a gate's gap lowers it)
    double brightHz = 4000;   // the bright part (a hi-hat's wash) matched apart lies above this
    double powerFade = 1;     // cross-fades keep the level of unlike sounds too (0: straight ramps)
    double periodSync = 1;    // in a tone, segments as long as the tempo's change takes to add up to whole
                              // periods, each seam a whole number of periods on (0: segments of toneMs)
    double vocoder = 1;       // between onsets the sound goes on through the phase vocoder (0: by seams)
    double inPhaseHandover = 1; // its last frames before an onset's segment are laid in step with the segment,
                                // with the input's own phases: the two are the same sound where the segment
                                // fades in (0: a fade between unlike phases, heard as a click on a soft bass)
    double inPhaseReplayMs = 11; // slowing down, those frames (which read the input at its own pace) play again
                                 // no more than this of what the vocoder played: a drum's tail played again is
                                 // heard as the hit
    double inPhaseAtOnceMs = 12; // speeding up, where those frames would begin within this of the vocoder taking over
                                 // and the input they play has a gap in its high band, they begin at once: a plain
                                 // frame laid first reads the input behind theirs by the tempo's skip, and overlapping
                                 // theirs it spreads the sound before the gap into it (0: never at once)
    double inPhaseAtOnceSkipMs = 5; // but only where that skip over the vocoder's window comes to this much: a shorter
                                    // one blurs no more than a gap's edge
    double inPhaseHeldGapMs = 8; // slowing down, where the input has a gap in its high band this long or longer within a
                                 // window before the onset's segment, those frames are held to the input where the tempo
                                 // puts them: they play again what the vocoder played, and a gate's closing there came
                                 // out up to 10 ms late (at -30 %), its gap filled. A shorter dip is left alone: held
                                 // to it there, the bright band they play dipped and came back like a hit (0: never)
    double stretchAbove = 0.01; // a tempo this close to the track's own is played by seams alone (a seam there
                                // is the plain continuation, and the vocoder would only colour the sound)

    // Onsets.
    double onsetLeadMs = 1.5; // a segment at an onset starts this much before it
    double onsetFadeMs = 1.0; // and fades in over this much
    double onsetJoinMs = 4;   // but where the segment before it jumps on to it (speeding up), that one ends this much
                              // sooner and the onset's fades in over it too, before its attack: a fade of a
                              // millisecond between two places in a soft bass is a click (0: none); longer, both
                              // sides of the fade reach back into the last onset's attack when the two are close,
                              // and it is heard twice
    double onsetGapMs = 30;   // onsets closer than this to the last are not kept apart, but for
    double closeGapMs = 10;   // a sharp attack this far or further behind the last (a flam, a hat right behind a
                              // kick): played inside the last one's segment it would land off its time (0: none)
    double closeRise = 3;     // such an attack: a block of the high band, or of the change from sample to sample,
                              // this many times above every block of the last one's tail just before it
    double lookedApartMs = 14; // slowing down, such an attack this far or further behind the last, rising while the
                               // last one's start is still looked for (a hat 15 ms behind a kick), is parted from
                               // it; a seam closer behind a kick's attack clicks (0: none)
    double apartMs = 24;      // slowing down, a peak of the spectrum's change this far or further behind the last
    double apartShare = 0.5;  // onset's, and at least this share of it, is an attack of its own (a hit right behind
                              // another; closer, the two are heard as one; 0: none)
    double withinShare = 1;   // and a closer peak this many times as strong or more is the attack its segment is
                              // timed by (0: none)
    double onsetRise = 8;     // a band's energy over its recent mean that makes an onset (below, a swell of
                              // ringing partials counts; soft onsets are the spectral finder's)
    double onsetFloor = 1e-6; // a block's mean power below which there are no onsets (-60 dB: quiet passages)
    double onsetBandShare = 0.05; // a band holding less of the sound than this does not count: its energy swings
                                  // widely from block to block
    double lowBandHz = 200;   // the low band (kicks, bass) lies below this, the middle band up to brightHz
    double attackLevel = 0.25; // an onset the spectrum found is placed where a band comes this far from its recent
                               // mean to its loudest: an encoded file's pre-echo, far softer, is left before it
    double attackShareDb = 0.5; // one a band's energy found, where it comes this share of the way in decibels (its
                                // first rise, heard well before a quarter of its power; pre-echo, tens of dB
                                // under the attack, is still left before it; 0: as the spectrum's)
    double attackSharpness = 0.3; // and there, at the first sample that changes by this share of the block's
                                  // largest change: where an attack begins
    double spectralRise = 4;  // the high band or the change from sample to sample rising this much near an onset
                              // the spectrum found places it (a hi-hat under a voice), not the spectrum
    double spectralBlocksBefore = 12; // looked for within this many blocks (32 frames) before the spectrum's place
    double spectralBlocksAfter = 6;   // and this many after (the spectrum's window smears an attack both ways)
    double spectralBlocksBackground = 8; // against the mean over this many blocks before that
};

// The tuning in frames at a file's rate and tempo: what configure works out,
// so rendering only does arithmetic.
struct StretchSizes {
    double tempo = 1;
    int segment = 0, seek = 0, overlap = 0, lead = 0, fade = 0, gap = 0, reach = 0;
    int closeGap = 0;       // onsets kept apart from the last down to this (at most gap)
    int onsetJoin = 0;      // output frames an onset's segment fades in before it is due, after a jump on to it
    int inPhaseReach = 0;   // output frames before an onset's segment from which the vocoder's frames reaching
                            // it are laid in step with it (whole hops, at most its window)
    int inPhaseAtOnce = 0;  // output frames past the vocoder's taking over within which those frames begin at once
    int inPhaseHeldGap = 0; // blocks of quietBlock a gap lasts for those frames to be held to the tempo's place (0: never)
    int toneSegment = 0;    // output per segment in a tone
    int noiseFade = 0;      // cross-fade between unlike sounds
    int toneFade = 0;       // and between two places in a tone
    int gapFade = 0;        // the shortest a cross-fade into a gap of the high band is cut to (0: never cut)
    float gapCoef = 0;      // one-pole filters at gapHz, twice: what is left above them is that high band
    float gapDrop = 1;      // the power ratio gapDropDb stands for
    int taps = 0;           // of the fractional-delay filter (even; 0: none)
    int shortestPeriod = 0; // of a tone the seams keep in step with
    int noiseSeek = 0;      // search either side after a seam between unlike sounds
    float recover = 1;      // the most a turned-down gain may rise per frame
    int quietBlock = 1;     // the input's level under a turned-down gain: its quietest stretch this long
    float lowCoef = 0;      // one-pole low-pass at lowBandHz
    float brightCoef = 0;   // one-pole low-pass at brightHz: what is left above it is the bright part
};

}  // namespace velmora::rt
