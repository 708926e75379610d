#include "EditorTestSupport.h"
#include "core/Maqamat.h"
#include "core/TuneParameters.h"

#include <gtest/gtest.h>

#include <set>

// A host recording automation in touch mode writes a parameter only between the begin and the end of
// its gesture: every value the editor writes must fall inside one.

namespace
{
/** What a host sees: each change, and whether its parameter's gesture was open at that moment. */
struct GestureRecorder : juce::AudioProcessorListener
{
    std::set<int> open, changed, outsideGesture;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        changed.insert (index);
        if (open.count (index) == 0)
            outsideGesture.insert (index);
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        open.insert (index);
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        open.erase (index);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

struct MaqamBoxGesture : editortest::EditorFixture
{
};
} // namespace

TEST_F (MaqamBoxGesture, ChoosingAMaqamWritesTheEntryAndItsStepsInsideGestures)
{
    auto& e = openEditor();
    GestureRecorder host;
    processor.addListener (&host);

    // From the default entry to one whose steps differ in many places.
    const int hijaz = maqamIndexOf ("Hijaz");
    ASSERT_GE (hijaz, 0);
    e.maqamBox.setSelectedId (hijaz + 1, juce::sendNotificationSync);
    processor.removeListener (&host);

    juce::StringArray outside;
    for (int index : host.outsideGesture)
        outside.add (processor.getParameters()[index]->getName (64));
    EXPECT_TRUE (outside.isEmpty()) << "written without a gesture: " << outside.joinIntoString (", ");
    EXPECT_TRUE (host.open.empty()) << host.open.size() << " gestures left open";
    EXPECT_GE (host.changed.size(), 25u); // the entry and the 24 steps
    EXPECT_EQ ((int) raw (TuneParameters::maqam), hijaz);
}
