#include "GrainPitchShifter.h"

#include "EngineConstants.h"
#include "Lanes.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace corvalune
{
namespace
{
    constexpr double referenceRate = 48000.0;
    constexpr double referenceGrainLength = 4000.0;

    // Restarted grains begin up to this many samples after the current input.
    constexpr float restartSpread = 300.0f;
    constexpr auto restartMinLength = (float) (GrainPitchShifter::longestGrain / 2);
    constexpr float randomMax = 32767.0f;

    // Six grains of overlapping windows sum to about sqrt (3) in power.
    constexpr float outputGain = 0.57735026f;

    // Past this many samples counter and grains are brought back by a multiple
    // of the buffer length, which addresses the same slots, so float positions
    // keep their resolution for ever.
    constexpr int32_t counterLimit = 1000000;

    // A group of four reads a few samples past its last tap.
    constexpr int32_t previousPadding = 8;

    int32_t slotOf (int32_t index) noexcept
    {
        const int32_t slot = index % GrainPitchShifter::bufferLength;
        return slot < 0 ? slot + GrainPitchShifter::bufferLength : slot;
    }

    // Smoothed triangle 3u^2 - 2u^3 over the grain, 0 before it starts, for
    // one sample or a group.
    template <typename L>
    L windowAt (L t) noexcept
    {
        const L one = L::broadcast (1.0f), two = L::broadcast (2.0f), twiceT = two * t;
        const L u = select (t <= L::broadcast (0.5f), twiceT, two - twiceT);
        const L rest = one - u;
        const L w = (one - rest * rest) * u + u * u * (one - u);
        return select (t < L::broadcast (0.0f), L::broadcast (0.0f), w);
    }

    // One sample of a grain: the window, the read between the taps at lo and
    // lo + 1 (readTap (lo, upper)), and the step. floor is by truncation,
    // exact for every position a grain can reach; the upper tap counts only
    // where the position is not whole.
    template <typename ReadTap>
    void renderOneSample (GrainPitchShifter::Grain& grain, float& output, ReadTap readTap) noexcept
    {
        const auto start = (float) grain.start;
        const auto length = (float) grain.length;
        const auto end = (float) (grain.start + grain.length);
        const float position = grain.position;
        const float w = windowAt (Float1 { (position - start) / length }).v;

        auto lo = (int32_t) position;
        if ((float) lo > position)
            --lo;
        const float f = position - (float) lo;
        const float low = readTap (lo, false);
        const float high = f == 0.0f ? low : readTap (lo, true);

        output += (high * f + low * (1.0f - f)) * w;

        grain.position = position + grain.step;
        grain.active = grain.position < end;
    }

    // Below this every multiple of 0.5 is a float, so a position that starts
    // on one and moves by 0.5 or 2 is exact: after k steps it equals
    // position + k * step, and four samples' positions can be made at once.
    constexpr int32_t exactPositionLimit = 1 << 22;

    // A grain at step 2 or 0.5 on a whole number of half samples, from 0 up
    // to the limit: it stays on them exactly.
    bool movesOnHalfSamples (const GrainPitchShifter::Grain& grain) noexcept
    {
        const float twice = grain.position * 2.0f;
        return (grain.step == 2.0f || grain.step == 0.5f) && grain.position >= 0.0f
               && grain.position < (float) exactPositionLimit && (float) (int32_t) twice == twice;
    }

    // Samples of one grain rendered together, one per lane; each lane does
    // the scalar arithmetic, so the result is the same to the bit.
    constexpr int32_t groupSize = Float4::width;

    // The taps of a group at step 2, read from its lowest slot on: every
    // other slot. A grain at this step only reaches whole positions, so the
    // fraction is 0 and the upper taps are the lower ones.
    struct UpTaps
    {
        static constexpr int32_t span = 8;    // slots read per group
        static constexpr int32_t advance = 8; // slots a group moves on

        static Float4 fraction() noexcept { return Float4::broadcast (0.0f); }

        static void read (const float* taps, Float4& lo, Float4& hi) noexcept
        {
            lo = evens (Float4::load (taps), Float4::load (taps + 4));
            hi = lo;
        }
    };

    // The taps of a group at step 0.5: its positions P, P + 0.5, P + 1 and
    // P + 1.5 (or each 0.5 later, `halfway`) touch three slots, and whole
    // positions take their lower tap as the upper one.
    template <bool halfway>
    struct DownTaps
    {
        static constexpr int32_t span = 4;
        static constexpr int32_t advance = 2;

        static Float4 fraction() noexcept
        {
            return halfway ? Float4::of (0.5f, 0.0f, 0.5f, 0.0f) : Float4::of (0.0f, 0.5f, 0.0f, 0.5f);
        }

        static void read (const float* taps, Float4& lo, Float4& hi) noexcept
        {
            const Float4 a = Float4::load (taps);
            const Float4 stepped = a.shuffled<0, 1, 1, 2>();
            lo = halfway ? stepped : a.shuffled<0, 0, 1, 1>();
            hi = halfway ? a.shuffled<1, 1, 2, 2>() : stepped;
        }
    };

    struct GroupRun
    {
        const float* buffer;
        int32_t bufferLength; // readable samples from buffer on
        int32_t slot;         // of the first sample's lower tap
        int32_t maxGroups;    // within the block and the grain's life
        float position;       // of the first sample
        float step;
        float start;
        float length;
        float* output;
    };

    // Renders the run's groups up to the first whose taps would wrap around
    // the buffer (or run past its readable samples), which is left to the
    // scalar code; returns how many groups.
    template <typename Taps>
    int32_t renderGroupsOf (const GroupRun& run) noexcept
    {
        const int32_t room = run.bufferLength - Taps::span - run.slot;
        const int32_t groups = room < 0 ? 0 : std::min (run.maxGroups, room / Taps::advance + 1);

        const Float4 f = Taps::fraction();
        const Float4 rest = Float4::broadcast (1.0f) - f;
        const Float4 start = Float4::broadcast (run.start);
        const Float4 length = Float4::broadcast (run.length);
        const Float4 advance = Float4::broadcast (run.step * (float) groupSize);
        Float4 positions = Float4::broadcast (run.position) + Float4::of (0.0f, run.step, 2.0f * run.step, 3.0f * run.step);
        const float* taps = run.buffer + run.slot;
        float* output = run.output;

        for (int32_t k = 0; k < groups; ++k)
        {
            const Float4 w = windowAt ((positions - start) / length);
            Float4 lo, hi;
            Taps::read (taps, lo, hi);
            const Float4 s = hi * f + lo * rest;
            (Float4::load (output) + s * w).store (output);

            positions = positions + advance;
            taps += Taps::advance;
            output += groupSize;
        }

        return groups;
    }
} // namespace

GrainPitchShifter::GrainPitchShifter (float shiftRatio, int32_t newSampleRate) noexcept
    : ratio (shiftRatio)
{
    init (newSampleRate);
}

// At least one sample, so that no grain divides by a zero length.
int32_t GrainPitchShifter::grainLength() const noexcept
{
    return std::max ((int32_t) ((double) sampleRate / referenceRate * referenceGrainLength), 1);
}

// The grains wait their turn from the start, one sixth of a grain apart, so
// that the voice fades in over its first grain.
void GrainPitchShifter::init (int32_t newSampleRate) noexcept
{
    clearBuffer();
    sampleRate = newSampleRate;
    counter = 0;
    chunkSamples = 0;
    chunkOffset = 0;

    const int32_t length = grainLength();
    for (int32_t g = 0; g < numGrains; ++g)
        grains[g] = { g * (length / 6), length, ratio, 0.0f, true };

    for (auto& restart : restarts)
        restart.at = -1;
}

// The grains move on as rendering moves them, with the same restarts and the
// same draws, but nothing is read or rendered.
void GrainPitchShifter::feedPart (const float* input, int32_t numSamples) noexcept
{
    const int32_t count = std::min (numSamples, chunkSamples - chunkOffset);
    if (count <= 0)
        return;

    bufferIsSilent = false;
    const int32_t slot = slotOf (counter + writeLead + chunkOffset);
    const int32_t first = std::min (count, bufferLength - slot);
    std::copy (input, input + first, buffer + slot);
    std::copy (input + first, input + count, buffer);

    for (int32_t g = 0; g < numGrains; ++g)
    {
        const int32_t covered = skipGrain (g, count);
        if (takeOver (g) && covered < count)
            skipGrain (g, count - covered);
    }

    chunkOffset += count;
    if (chunkOffset == chunkSamples)
        finishChunk();
}

// Moves grain g on by up to `samples` output samples of the part as
// rendering would, up to where the chunk's plan has it end; returns how many
// it moved, the one at which it ended included.
int32_t GrainPitchShifter::skipGrain (int32_t g, int32_t samples) noexcept
{
    auto& grain = grains[g];
    if (! grain.active)
        return 0;

    const int32_t at = restarts[g].at;
    const int32_t moved = at < 0 ? samples : std::clamp (at - chunkOffset, 0, samples);
    const int32_t end = grain.start + grain.length;

    if (movesOnHalfSamples (grain) && end <= exactPositionLimit)
        grain.position += (float) moved * grain.step; // exact, as the sum of the steps
    else
        for (int32_t i = 0; i < moved; ++i)
            grain.position += grain.step;

    grain.active = grain.position < (float) end;
    return moved;
}

void GrainPitchShifter::process (const float* input, float* output, int32_t numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    beginChunk (numSamples);
    processPart (input, output, numSamples);
}

// The grains that end in this chunk draw their successors now, in grain
// order, whatever parts the chunk is later rendered in.
void GrainPitchShifter::beginChunk (int32_t samples) noexcept
{
    chunkSamples = std::clamp (samples, 0, chunkLength);
    chunkOffset = 0;

    for (int32_t g = 0; g < numGrains; ++g)
        planRestart (g);
}

void GrainPitchShifter::planRestart (int32_t g) noexcept
{
    auto& restart = restarts[g];

    // Most chunks end long before the grain does: then no need to count.
    const auto& grain = grains[g];
    const double ahead = (double) (grain.start + grain.length) - (double) grain.position;
    if (grain.active && ahead > (double) (chunkSamples + 2) * (double) grain.step)
    {
        restart.at = -1;
        return;
    }

    const int32_t at = samplesUntilEnd (grain);

    if (at > chunkSamples)
    {
        restart.at = -1;
        return;
    }

    const auto r1 = (float) nextRandom();
    const auto r2 = (float) nextRandom();
    restart.at = at;
    restart.start = (int32_t) ((float) (counter + at) + r1 / randomMax * restartSpread);
    restart.length = (int32_t) ((r2 / randomMax + 1.0f) * restartMinLength);
}

// Samples a grain renders from the chunk's start until it ends, the last one
// included: 0 for a grain that is not running.
int32_t GrainPitchShifter::samplesUntilEnd (const Grain& grain) const noexcept
{
    if (! grain.active)
        return 0;

    const int32_t end = grain.start + grain.length;
    if (movesOnHalfSamples (grain) && end <= exactPositionLimit)
        return std::max ((int32_t) std::ceil (((double) end - (double) grain.position) / (double) grain.step), 1);

    // Anything else steps as rendering does.
    float position = grain.position;
    int32_t samples = 0;
    do
    {
        position += grain.step;
        ++samples;
    } while (position < (float) end && samples <= chunkSamples);
    return samples;
}

void GrainPitchShifter::processPart (const float* input, float* output, int32_t numSamples) noexcept
{
    const int32_t count = std::min (numSamples, chunkSamples - chunkOffset);
    if (count <= 0)
        return;

    float previous[chunkLength + previousPadding];
    const Part part { counter + writeLead + chunkOffset, count, previous };
    bufferIsSilent = false;
    writeInput (input, previous, part.firstIndex, count);
    std::fill (output, output + count, 0.0f);

    for (int32_t g = 0; g < numGrains; ++g)
    {
        auto& grain = grains[g];
        const int32_t rendered = renderGrain (grain, output, 0, count, part);

        if (takeOver (g) && rendered < count)
            renderGrain (grain, output, rendered, count, part);
    }

    for (int32_t i = 0; i < count; ++i)
        output[i] *= outputGain;

    chunkOffset += count;
    if (chunkOffset == chunkSamples)
        finishChunk();
}

void GrainPitchShifter::cutChunkShort() noexcept
{
    if (chunkOffset == 0)
        return;

    chunkSamples = chunkOffset;
    for (auto& restart : restarts)
        restart.at = -1;
    finishChunk();
}

void GrainPitchShifter::finishChunk() noexcept
{
    counter += chunkSamples;
    chunkSamples = 0;
    chunkOffset = 0;

    if (counter > counterLimit)
        reduceCounter();
}

void GrainPitchShifter::clearBuffer() noexcept
{
    // A shifter that has not run since its last clear (its voice was off)
    // holds silence already.
    if (bufferIsSilent)
        return;

    std::fill (std::begin (buffer), std::end (buffer), 0.0f);
    bufferIsSilent = true;
}

// The input goes to consecutive slots from firstIndex on, wrapping at the
// buffer's end; what the slots held goes to previous.
void GrainPitchShifter::writeInput (const float* input, float* previous, int32_t firstIndex, int32_t numSamples) noexcept
{
    int32_t slot = slotOf (firstIndex);

    while (numSamples > 0)
    {
        const int32_t n = std::min (numSamples, bufferLength - slot);
        std::copy (buffer + slot, buffer + slot + n, previous);
        std::copy (input, input + n, buffer + slot);
        input += n;
        previous += n;
        numSamples -= n;
        slot = 0;
    }
}

//==============================================================================
// A grain that has ended hands over to the successor drawn for it, at the
// very sample where it ended, starting from window 0, so the hand-over makes
// no click. Returns whether it did.
bool GrainPitchShifter::takeOver (int32_t g) noexcept
{
    auto& grain = grains[g];
    if (grain.active || restarts[g].at < 0)
        return false;

    grain.start = restarts[g].start;
    grain.position = (float) grain.start;
    grain.length = restarts[g].length;
    grain.active = true;
    restarts[g].at = -1;
    return true;
}

int32_t GrainPitchShifter::renderGrain (Grain& grain, float* output, int32_t from, int32_t to, const Part& part) const noexcept
{
    const TapSource current { buffer, bufferLength, 0 };
    const TapSource previous { part.previous, chunkLength + previousPadding, part.firstIndex };
    int32_t i = from;

    while (i < to && grain.active)
    {
        const Run run = nextRun (grain, i, to, part);

        if (run.reading == Reading::mixed)
        {
            renderSampleReadingAhead (grain, output[i], i, part);
            ++i;
        }
        else
            i += renderRun (grain, output, i, run.end, run.reading == Reading::buffer ? current : previous);
    }

    return i - from;
}

int32_t GrainPitchShifter::renderRun (Grain& grain, float* output, int32_t from, int32_t to, const TapSource& source) const noexcept
{
    int32_t i = from;

    while (i < to && grain.active)
    {
        i += renderGroups (grain, output, i, to, source);

        // What groups leave: the run's last few samples, the grain's last
        // ones and those whose taps wrap around the buffer.
        if (i < to)
            renderSample (grain, output[i++], source);
    }

    return i - from;
}

// A sample's tap at index t reads ahead when t's slot is the part's slot for
// a later sample: w (t) = slot of t - part.firstIndex lies between the
// sample and the part's count. Grains move by whole or half samples, so
// where the way their taps read changes can be worked out directly; any
// other grain goes sample by sample.
GrainPitchShifter::Run GrainPitchShifter::nextRun (const Grain& grain, int32_t from, int32_t to, const Part& part) noexcept
{
    if (! mayReadAhead (grain, from, to, part))
        return { Reading::buffer, to };

    if (! movesOnHalfSamples (grain))
        return { Reading::mixed, from + 1 };

    const auto halves = (int32_t) (grain.position * 2.0f);
    const int32_t w = slotOf ((halves >> 1) - part.firstIndex);
    const bool odd = (halves & 1) != 0;

    if (grain.step == 0.5f)
        return nextRunAtHalfSpeed (w, odd, from, to, part.count);

    // Grains at step 2 start on a whole position and stay there.
    return odd ? Run { Reading::mixed, from + 1 } : nextRunAtDoubleSpeed (w, from, to, part.count);
}

// A grain at step 2 sits on whole positions, so only its lower tap counts,
// and w (j) = w + 2 (j - from) exactly. Before w passes the buffer's end the
// tap reads ahead while j < w (j) < count, after it while
// j < w (j) - bufferLength < count: one span of samples each, worked out
// directly rather than sample by sample.
GrainPitchShifter::Run GrainPitchShifter::nextRunAtDoubleSpeed (int32_t w, int32_t from, int32_t to, int32_t count) noexcept
{
    for (const int32_t wrap : { 0, bufferLength })
    {
        const int32_t place = w - wrap; // w (from), counted from this side of the wrap
        const int32_t first = std::max (from, 2 * from - place + 1);
        const int32_t room = count - place; // 2 (j - from) must stay below it
        if (room <= 0)
            continue;

        const int32_t end = std::min (to, from + (room + 1) / 2);
        if (first >= end)
            continue;
        if (from < first)
            return { Reading::buffer, first };
        return { Reading::previous, end };
    }

    return { Reading::buffer, to };
}

// A grain at step 0.5: after d samples its lower tap is at
// w + floor ((odd + d) / 2) and it has an upper tap one further on when
// odd + d is odd. The taps fall behind the samples, so a grain not reading
// ahead now never will in this part; one that reads wholly ahead does so
// until its lower tap is no longer beyond the sample (d >= 2 (w - from) - 1
// + odd), or its lower tap reaches count (odd + d >= 2 (count - w)), or an
// upper tap does (odd + d = 2 (count - w) - 1).
GrainPitchShifter::Run GrainPitchShifter::nextRunAtHalfSpeed (int32_t w, bool odd, int32_t from, int32_t to, int32_t count) noexcept
{
    const bool lowAhead = w < count && w > from;
    const bool highAhead = odd && w + 1 < count && w + 1 > from;

    if (! lowAhead && ! highAhead)
        return { Reading::buffer, to };
    if (lowAhead != (highAhead || ! odd))
        return { Reading::mixed, from + 1 };

    const int32_t parity = odd ? 1 : 0;
    const int32_t behind = 2 * (w - from) - 1 + parity;
    const int32_t upperAtCount = 2 * (count - w) - 1 - parity;
    return { Reading::previous, std::min (to, from + std::min (behind, upperAtCount)) };
}

// Most of the time a grain cannot read ahead in this part, which a look at
// where its lower tap starts shows. With w its place among the part's slots
// at `from` (counted on past the buffer's end), the tap reads ahead at sample
// j when j < w (j) < count, or, once w has run past the buffer's end, when
// j < w (j) - bufferLength < count. w grows by the step per sample: a grain
// that starts at or beyond count reaches the first only by wrapping, and
// w (j) - j, which must then pass bufferLength, grows only at steps above 1.
// At steps of 1 or less w (j) - j only falls, so a grain whose taps are not
// ahead at `from` (w + 1 <= from) never will be.
bool GrainPitchShifter::mayReadAhead (const Grain& grain, int32_t from, int32_t to, const Part& part) noexcept
{
    const float last = grain.position + grain.step * (float) (to - 1 - from);
    if (! (grain.position >= 0.0f && last < (float) exactPositionLimit))
        return true;

    const auto lowest = (int32_t) grain.position;
    const int32_t first = slotOf (lowest - part.firstIndex);
    const int32_t mostPastTheEnd = first + ((int32_t) last + 1 - lowest) - (to - 1) - bufferLength; // w - j - bufferLength at the end, the upper tap's 1 included
    if (grain.step <= 1.0f)
        return first < part.count && first >= from;

    return first < part.count || mostPastTheEnd > 0;
}

// The tap as the buffer held it when the part's sample arrived.
float GrainPitchShifter::tapAt (int32_t index, int32_t sample, const Part& part) const noexcept
{
    const int32_t written = slotOf (index - part.firstIndex);
    return written < part.count && written > sample ? part.previous[written] : buffer[slotOf (index)];
}

int32_t GrainPitchShifter::renderGroups (Grain& grain, float* output, int32_t from, int32_t to, const TapSource& source) noexcept
{
    const bool up = grain.step == 2.0f;
    const int32_t end = grain.start + grain.length;

    if (! movesOnHalfSamples (grain) || end > exactPositionLimit || ! (grain.position < (float) end))
        return 0;

    const auto halves = (int32_t) (grain.position * 2.0f); // the position in half samples

    // Groups stop before the one in which the grain ends.
    const int32_t groupHalves = up ? 16 : 4;
    const int32_t maxGroups = std::min ((to - from) / groupSize, (2 * end - halves - 1) / groupHalves);
    if (maxGroups <= 0)
        return 0;

    // A grain at step 2 starts whole and stays whole; anything else is left
    // to the scalar code.
    const bool halfway = (halves & 1) != 0;
    if (up && halfway)
        return 0;

    const GroupRun run { source.samples, source.length, slotOf ((halves >> 1) - source.origin), maxGroups, grain.position, grain.step,
                         (float) grain.start, (float) grain.length, output + from };

    const int32_t groups = up ? renderGroupsOf<UpTaps> (run)
                              : (halfway ? renderGroupsOf<DownTaps<true>> (run) : renderGroupsOf<DownTaps<false>> (run));

    if (groups > 0)
        grain.position = (float) (halves + groups * groupHalves) * 0.5f;

    return groups * groupSize;
}

void GrainPitchShifter::renderSample (Grain& grain, float& output, const TapSource& source) noexcept
{
    renderOneSample (grain, output, [&source] (int32_t lo, bool upper) {
        const int32_t slot = slotOf (lo - source.origin);
        return source.samples[upper ? (slot + 1 == bufferLength ? 0 : slot + 1) : slot];
    });
}

void GrainPitchShifter::renderSampleReadingAhead (Grain& grain, float& output, int32_t sample, const Part& part) const noexcept
{
    renderOneSample (grain, output, [&] (int32_t lo, bool upper) { return tapAt (upper ? lo + 1 : lo, sample, part); });
}

// Lowers counter and every grain by multiples of the buffer length: each keeps
// the slots it reads and its window value, so the output runs on seamlessly.
void GrainPitchShifter::reduceCounter() noexcept
{
    counter = slotOf (counter);

    for (auto& grain : grains)
    {
        const int32_t shift = grain.start - slotOf (grain.start);
        grain.start -= shift;
        grain.position -= (float) shift;
    }
}

// Linear congruential generator, 0..32767, with its state in the instance:
// the draws of one shifter never depend on what any other shifter does.
// Multiplier 214013, increment 2531011, modulus 2^32, output bits 30..16: the
// classic constants of the Microsoft C runtime's rand(), as the published
// tables of linear congruential generators list them.
int32_t GrainPitchShifter::nextRandom() noexcept
{
    randomState = randomState * 214013u + 2531011u;
    return (int32_t) ((randomState >> 16) & 0x7fffu);
}
} // namespace corvalune
