#pragma once

#include "engine/PsolaShifter.h"

/** The shifter with its running state opened, for the white-box tests of its read head, splices and
    target rule. Only tests derive from the shifter. */
struct OpenShifter : PsolaShifter
{
    using PsolaShifter::bestJump;
    using PsolaShifter::heldTarget;
    using PsolaShifter::maybeSplice;
    using PsolaShifter::spliceLimits;
    using PsolaShifter::updateTarget;

    using PsolaShifter::confidence;
    using PsolaShifter::detectedHz;
    using PsolaShifter::fadeCorrelation;
    using PsolaShifter::fadeLeft;
    using PsolaShifter::fadeLength;
    using PsolaShifter::fadePos;
    using PsolaShifter::forgetSamples;
    using PsolaShifter::history;
    using PsolaShifter::hop;
    using PsolaShifter::hopCountdown;
    using PsolaShifter::lastDegree;
    using PsolaShifter::latency;
    using PsolaShifter::latencyLow;
    using PsolaShifter::latencyNormal;
    using PsolaShifter::lowLatency;
    using PsolaShifter::maxPeriod;
    using PsolaShifter::minPeriod;
    using PsolaShifter::perBlock;
    using PsolaShifter::period;
    using PsolaShifter::ratio;
    using PsolaShifter::readPos;
    using PsolaShifter::releaseSamples;
    using PsolaShifter::sampleRate;
    using PsolaShifter::searchStep;
    using PsolaShifter::sinc;
    using PsolaShifter::spliceCooldown;
    using PsolaShifter::spliceRetry;
    using PsolaShifter::started;
    using PsolaShifter::targetRatio;
    using PsolaShifter::tracker;
    using PsolaShifter::unvoicedSamples;
    using PsolaShifter::vibratoPhase;
    using PsolaShifter::voiced;
    using PsolaShifter::written;
};
