#include "core/TuneProcessor.h"

#include "core/PitchNames.h"
#include "core/StepMasks.h"
#include "core/detect/DetectCatalogue.h"

#include <algorithm>
#include <cmath>

// The audio-thread side of the processor. Each block: parameters become engine settings, the input
// becomes one channel, the engine corrects it in place (while Compare is on, the input delayed by the
// latency takes its place), and the result goes to every output channel.

namespace
{
constexpr int kMinWorkCapacity = 8192;
constexpr int kLatencyPollHz = 10; ///< how soon a low-latency switch is reported, and then heard
} // namespace

void TuneProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    shifter.prepare (sampleRate, samplesPerBlock);
    midiChannels.reset();
    liveDetection.prepare (sampleRate / shifter.hopSamples());
    restWatch.prepare (sampleRate / shifter.hopSamples());
    voiceResting.store (true);

    compare.prepare (sampleRate);
    sungNotes.prepare (sampleRate, shifter.hopSamples());

    // Never resized while audio runs: a longer block is processed in pieces of this size.
    const int capacity = std::max (samplesPerBlock, kMinWorkCapacity);
    if (workBuffer.getNumChannels() != 2 || workBuffer.getNumSamples() != capacity)
        workBuffer.setSize (2, capacity);

    // Outside audio the mode is taken and reported at once; while audio runs, the message thread
    // reports a change first and the audio thread follows (see reportLowLatencySwitch).
    {
        const std::lock_guard<std::mutex> lock (latencyReport);
        const bool low = lowLatencyParam->load() > 0.5f;
        shifter.setLowLatency (false);
        latencyNormalSamples.store (shifter.latencySamples());
        shifter.setLowLatency (true);
        latencyLowSamples.store (shifter.latencySamples());
        shifter.setLowLatency (low);
        reportedLowLatency.store (low);
        setLatencySamples (shifter.latencySamples());
    }
    startTimerHz (kLatencyPollHz);
    presets.startPolling();

    audioRunning.store (true);
    audioStateChanged.sendChangeMessage();
}

void TuneProcessor::releaseResources()
{
    stopTimer();
    presets.stopPolling();
    audioRunning.store (false);
    audioStateChanged.sendChangeMessage();
}

void TuneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    // The main buses both start at channel 0. In a layout with more outputs than inputs the extra
    // channels hold whatever the wrapper left there (often the last block's output): never read them.
    const int n = buffer.getNumSamples();
    const Span span{std::min (getMainBusNumInputChannels(), buffer.getNumChannels()),
                    std::min (getMainBusNumOutputChannels(), buffer.getNumChannels())};
    if (n == 0 || span.outputs == 0 || workBuffer.getNumSamples() == 0)
    {
        for (const auto event : midi)
            takeMidiEvent (event.data, event.numBytes);
        midi.clear(); // what came in is not sent on
        return;
    }

    writeEngineSettings();
    followLowLatencySwitch();
    handOverStepMasks();
    handOverNoteTargets();

    // Each event applies at its own sample: the audio before it is processed first, so the engine's
    // next analysis after that sample is the first to see it, whatever the block size. Events out of
    // order or outside the block apply where the block has got to.
    int done = 0;
    for (const auto event : midi)
    {
        const int at = std::clamp (event.samplePosition, done, n);
        processSpan (buffer, span, done, at - done);
        done = at;
        takeMidiEvent (event.data, event.numBytes);
    }
    processSpan (buffer, span, done, n - done);

    // The notes sung in this block go out where the corrected voice has them (what came in is not sent on).
    sungNotes.writeBlock (midi, n, shifter.latencySamples());
    publishReadouts();
}

void TuneProcessor::processSpan (juce::AudioBuffer<float>& buffer, Span span, int from, int count)
{
    const int capacity = workBuffer.getNumSamples();
    float* mono = workBuffer.getWritePointer (0);
    float* input = workBuffer.getWritePointer (1);
    for (int start = from; start < from + count; start += capacity)
    {
        const int len = std::min (capacity, from + count - start);
        if (span.inputs == 0)
            juce::FloatVectorOperations::clear (mono, len);
        else if (span.inputs == 1)
            juce::FloatVectorOperations::copy (mono, buffer.getReadPointer (0, start), len);
        else
        {
            const float* left = buffer.getReadPointer (0, start);
            const float* right = buffer.getReadPointer (1, start);
            for (int i = 0; i < len; ++i)
                mono[i] = 0.5f * (left[i] + right[i]);
        }

        juce::FloatVectorOperations::copy (input, mono, len);
        shifter.process (mono, len);
        // The delay the host was told: the engine follows a reported latency at the block's start.
        compare.process (input, mono, len, shifter.latencySamples(),
                         compareOn.load (std::memory_order_relaxed));

        for (int ch = 0; ch < span.outputs; ++ch)
            buffer.copyFrom (ch, start, mono, len);
    }
}

void TuneProcessor::writeEngineSettings()
{
    const float speed = finiteOr (speedParam, 90.0f);
    const float d = speed < 0.0f ? 1.0f : (100.0f - std::min (speed, 100.0f)) / 100.0f;

    PsolaShifter::Settings settings;
    settings.amount = 0.01f * finiteOr (amountParam, 100.0f);
    settings.retuneMs = 400.0f * d * d + 1.0f;
    settings.mix = 0.01f * finiteOr (mixParam, 100.0f);
    settings.vibratoCents = 0.5f * finiteOr (vibratoParam, 0.0f); // full scale is 50 cents of depth
    settings.vibratoHz = 5.5f;
    settings.natural = std::clamp (0.01f * finiteOr (naturalParam, 0.0f), 0.0f, 1.0f);
    shifter.setSettings (settings);
    sungNotes.follow (settings.amount > 0.0f, finiteOr (tuningParam, 440.0f));
}

void TuneProcessor::followLowLatencySwitch()
{
    // Only a mode the host has already been told about reaches the engine. The engine is not prepared
    // again: its history and read head carry on, and the splices walk the read head to its new place.
    const bool low = reportedLowLatency.load();
    if (low != shifter.isLowLatency())
        shifter.setLowLatency (low);
}

void TuneProcessor::timerCallback()
{
    reportLowLatencySwitch();
    updateRecentSection();
    messageThreadTick();
}

void TuneProcessor::updateRecentSection()
{
    liveDetection.updateRecent (currentTuningHz(), appliedTonicCents(),
                                StepMasks::read (degreeParams, bypassParams).on,
                                1200.0 * std::log2 (currentTonicHz() / Detect::c0Hz));
}

double TuneProcessor::appliedTonicCents() const
{
    // The maqam box's entry names the tonic's place above the root; steps changed by hand keep it.
    const int maqam = juce::jlimit (0, (int) kMaqamat.size() - 1, (int) finiteOr (maqamParam, 0.0f));
    const double rootCents = 1200.0 * std::log2 (currentTonicHz() / Detect::c0Hz);
    return std::fmod (rootCents + DetectCatalogue::tonicCents (kMaqamat[(size_t) maqam]), 1200.0);
}

void TuneProcessor::changeScaleAtRest (const std::function<void()>& write)
{
    scaleHold.store (holdWriting);
    write();
    scaleHold.store (holdWritten);
}

void TuneProcessor::reportLowLatencySwitch()
{
    // Announce first: the host hears of the new delay before the engine moves its read head there
    // (the next block after this), instead of a block's report racing the splices. Never called on the
    // audio thread; the lock keeps a restore and the timer from reporting one value and recording another.
    const int normal = latencyNormalSamples.load(), low = latencyLowSamples.load();
    if (normal == 0)
        return; // not prepared yet: prepareToPlay takes the setting as it finds it
    const std::lock_guard<std::mutex> lock (latencyReport);
    const bool wanted = lowLatencyParam->load() > 0.5f;
    if (wanted == reportedLowLatency.load())
        return;
    setLatencySamples (wanted ? low : normal);
    reportedLowLatency.store (wanted);
}

void TuneProcessor::handOverStepMasks()
{
    const auto masks = StepMasks::read (degreeParams, bypassParams);
    const uint32_t scaleMask = masks.on, bypassMask = masks.bypass;

    // The offsets come as a whole set or not at all (a read that overlapped a write keeps the last set).
    StepOffsets::Set offsets = pendingOffsets;
    const bool offsetsWhole = stepOffsets.tryLoad (offsets);

    // A change reaches the engine only once two consecutive blocks read the same masks and offsets, so a
    // host writing the toggles one by one, or an import writing toggles and offsets, never hands the
    // engine a half-written scale. A change that waits for a rest (changeScaleAtRest) goes over only
    // while the voice rests, and its root and tuning with it: never in the middle of a note.
    const int hold = scaleHold.load (std::memory_order_acquire);
    const bool waitForRest = hold != holdNone && (hold == holdWriting || !restWatch.resting());
    const double tonicHz = currentTonicHz();
    if (!waitForRest && (!masksPrimed || (scaleMask == pendingScaleMask && bypassMask == pendingBypassMask &&
                                          offsetsWhole && offsets == pendingOffsets)))
    {
        appliedScaleMask = scaleMask;
        appliedBypassMask = bypassMask;
        appliedOffsets = offsets;
        engineTonicHz = tonicHz;
        int written = holdWritten;
        if (hold == holdWritten)
            scaleHold.compare_exchange_strong (written, holdNone);
    }
    if (hold == holdNone)
        engineTonicHz = tonicHz; // the root and tuning reach the engine at once, as they always did
    pendingScaleMask = scaleMask;
    pendingBypassMask = bypassMask;
    pendingOffsets = offsets;
    masksPrimed = true;

    bool degrees[24], bypass[24];
    for (int k = 0; k < 24; ++k)
    {
        degrees[k] = (appliedScaleMask >> k) & 1u;
        bypass[k] = (appliedBypassMask >> k) & 1u;
    }
    shifter.setScale (degrees, bypass, engineTonicHz, appliedOffsets.data());
}

void TuneProcessor::publishReadouts()
{
    const double detectedHz = shifter.detectedPitchHz();
    const bool voiced = shifter.trackerConfidence() > 0.3 && detectedHz > 0.0;
    readoutVoiced.store (voiced);
    if (!voiced)
        return;

    // While a held MIDI note is the target, the meter measures against that note as it sounds (its bend
    // included), and names the quarter tone nearest it.
    const double target = shifter.followsNote() ? shifter.targetHz() : shifter.scale().snap (detectedHz);
    const double cents = 1200.0 * std::log2 (detectedHz / target);
    readoutCents.store ((float) juce::jlimit (-100.0, 100.0, cents));

    // Counted from the tonic the engine snaps to, so a step's name does not depend on its octave.
    const int root = juce::jlimit (0, 11, (int) finiteOr (rootParam, 4.0f));
    const int pitch = PitchNames::quarterTonesOf (target, currentTonicHz(), root);
    if (pitch == PitchNames::none)
        return;
    readoutPitch.store (pitch);
    readoutNote.store (PitchNames::namedSemitoneClass (pitch));
}
