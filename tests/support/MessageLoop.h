#pragma once

#include <juce_events/juce_events.h>

// The framework's Linux message queue, one message at a time (juce_linux_Messaging.cpp; the build's
// framework has no modal loops, so runDispatchLoopUntil is not there).
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace MessageLoop
{
/** Runs the message thread's loop for about `milliseconds`: timers, async updates, change messages,
    and the message-thread locks other threads wait for. Call it on the message thread. */
inline void runFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
} // namespace MessageLoop
