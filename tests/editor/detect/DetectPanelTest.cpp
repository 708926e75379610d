#include "../EditorTestSupport.h"
#include "core/MaqamNames.h"
#include "core/Maqamat.h"
#include "core/detect/DetectCatalogue.h"
#include "editor/ArabicText.h"
#include "editor/Palette.h"
#include "editor/detect/MaqamSetting.h"

#include <cmath>

namespace
{
class DetectPanelTest : public editortest::EditorFixture
{
protected:
    /** A fixed snapshot: Bayati on D (A4 = 435) well ahead of Rast and Hijaz. */
    static Detect::Result snapshot()
    {
        Detect::Result r;
        r.numCandidates = 3;
        r.stableSeconds = 24.0;
        r.evidence = 0.9;
        const struct
        {
            const char* name;
            double confidence;
        } rows[] = {{"Bayati", 0.8}, {"Rast", 0.15}, {"Hijaz", 0.05}};
        for (int i = 0; i < 3; ++i)
        {
            auto& c = r.candidates[i];
            c.entries[0] = maqamIndexOf (rows[i].name);
            c.numEntries = 1;
            c.root = 2;
            c.tuningHz = 435.0;
            c.tonicHz = 435.0 * std::exp2 (-19.0 / 12.0);
            c.confidence = rows[i].confidence;
            const auto pattern = stepPattern (kMaqamat[(size_t) c.entries[0]]);
            std::copy (pattern.begin(), pattern.end(), c.stepEnabled);
        }
        // Measured for the best candidate only, as the detector does: its tonic and neutral second.
        r.candidates[0].intonation[0] = {true, -1.0f, 900};
        r.candidates[0].intonation[3] = {true, 12.5f, 400};
        return r;
    }
};

/** A user's click, synchronously: a toggling button flips first, as a real click does. */
void click (juce::Button& b)
{
    if (b.getClickingTogglesState())
        b.setToggleState (!b.getToggleState(), juce::dontSendNotification);
    b.onClick();
}

/** Parameter changes and gesture edges in the order the host sees them. */
struct HostLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        events.push_back ('c');
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override
    {
        events.push_back ('b');
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override
    {
        events.push_back ('e');
    }
    std::string events;
};
} // namespace

// The panel over the meter with a fixed snapshot: one row per candidate with its Apply button, and
// each evidence bar filled in proportion to the candidate's confidence.
TEST_F (DetectPanelTest, PanelShowsTheSnapshotOverTheMeter)
{
    auto& e = openEditor();
    click (e.detectButton);
    ASSERT_TRUE (processor.liveDetection.isEnabled());
    auto& panel = *e.detectPanel;
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.getBounds(), e.meterArea());
    panel.setPolling (false);
    panel.show (snapshot());

    const auto image = render();
    editortest::savePng (image, editortest::artefactFolder().getChildFile ("detect_panel.png"));
    const double confidences[] = {0.8, 0.15, 0.05};
    for (int r = 0; r < 3; ++r)
    {
        EXPECT_TRUE (panel.applyButtons[r].isVisible());
        const auto bar = panel.barArea (r) + panel.getPosition();
        const int y = bar.getCentreY();
        const int filledEnd = bar.getX() + (int) (bar.getWidth() * confidences[r]);
        EXPECT_TRUE (
            editortest::colourNear (image.getPixelAt (bar.getX() + 1, y), juce::Colour (0xff2f9e6e), 8))
            << "row " << r;
        EXPECT_TRUE (
            editortest::colourNear (image.getPixelAt (filledEnd - 2, y), juce::Colour (0xff2f9e6e), 8))
            << "row " << r;
        EXPECT_TRUE (editortest::colourNear (image.getPixelAt (filledEnd + 3, y), kField, 8)) << "row " << r;
    }

    EXPECT_TRUE (panel.withIntonation.isVisible());

    panel.show ({}); // nothing yet: no rows, no buttons
    for (auto& b : panel.applyButtons)
        EXPECT_FALSE (b.isVisible());
    EXPECT_FALSE (panel.withIntonation.isVisible());
}

// A poll shows a result of another round than the one shown, and leaves the panel alone otherwise.
TEST_F (DetectPanelTest, PollShowsOnlyANewRound)
{
    auto& e = openEditor();
    auto& panel = *e.detectPanel;
    panel.setPolling (false);
    const auto latestRound = processor.liveDetection.latest().round;

    auto sameRound = snapshot();
    sameRound.round = latestRound;
    panel.show (sameRound);
    panel.poll();
    EXPECT_EQ (panel.shown.numCandidates, sameRound.numCandidates) << "same round: nothing new to show";

    auto otherRound = snapshot();
    otherRound.round = latestRound + 7;
    panel.show (otherRound);
    panel.poll();
    EXPECT_EQ (panel.shown.round, latestRound) << "another round: the processor's latest is shown";
    EXPECT_EQ (panel.shown.numCandidates, processor.liveDetection.latest().numCandidates);
}

// The panel polls only while detection is on and audio runs: without audio no new round can come.
TEST_F (DetectPanelTest, PollsOnlyWhileOnAndAudioRuns)
{
    auto& e = openEditor();
    auto& panel = *e.detectPanel;
    auto audio = [this] (bool on)
    {
        if (on)
        {
            processor.setPlayConfigDetails (2, 2, 44100.0, 256);
            processor.prepareToPlay (44100.0, 256);
        }
        else
        {
            processor.releaseResources();
        }
        processor.audioStateChanged.dispatchPendingMessages(); // as the message loop would
    };

    panel.setPolling (true);
    EXPECT_FALSE (panel.isPolling()) << "on, no audio";
    audio (true);
    EXPECT_TRUE (panel.isPolling()) << "audio started";
    panel.setPolling (false);
    EXPECT_FALSE (panel.isPolling()) << "off, audio running";
    panel.setPolling (true);
    EXPECT_TRUE (panel.isPolling());
    audio (false);
    EXPECT_FALSE (panel.isPolling()) << "audio stopped";
}

// Apply writes maqam, steps, root and tuning as one host gesture (and, ticked "with intonation", the
// measured step offsets), then turns detection off; turning it on again starts from an empty snapshot.
TEST_F (DetectPanelTest, ApplyIsOneGestureAndEndsDetection)
{
    auto& e = openEditor();
    setPlain ("roothf", 1.0f);
    click (e.detectButton);
    e.detectPanel->setPolling (false);
    e.detectPanel->show (snapshot());

    ASSERT_TRUE (e.detectPanel->withIntonation.isVisible());
    e.detectPanel->withIntonation.setToggleState (true, juce::dontSendNotification);

    HostLog log;
    processor.addListener (&log);
    click (e.detectPanel->applyButtons[0]);
    processor.removeListener (&log);

    const int bayati = maqamIndexOf ("Bayati");
    EXPECT_EQ ((int) raw ("maqam"), bayati);
    const auto pattern = stepPattern (kMaqamat[(size_t) bayati]);
    for (int k = 0; k < 24; ++k)
        EXPECT_EQ (raw ("s" + juce::String (k)) > 0.5f, pattern[(size_t) k]) << "step " << k;
    EXPECT_EQ ((int) raw ("root"), 2);
    EXPECT_NEAR (raw ("tuning"), 435.0f, 0.05f);
    EXPECT_EQ (raw ("roothf"), 0.0f);
    const auto offsets = processor.stepOffsets.load();
    for (int k = 0; k < 24; ++k)
        EXPECT_FLOAT_EQ (offsets[(size_t) k], k == 0 ? -1.0f : (k == 3 ? 12.5f : 0.0f)) << "step " << k;

    // Every begin before the first change, every end after the last.
    ASSERT_FALSE (log.events.empty());
    const auto firstChange = log.events.find ('c'), lastChange = log.events.rfind ('c');
    EXPECT_EQ (log.events.find ('e'), lastChange + 1) << log.events;
    EXPECT_EQ (log.events.rfind ('b'), firstChange - 1) << log.events;
    EXPECT_EQ (std::count (log.events.begin(), log.events.end(), 'b'),
               std::count (log.events.begin(), log.events.end(), 'e'));

    EXPECT_FALSE (processor.liveDetection.isEnabled());
    EXPECT_FALSE (e.detectButton.getToggleState());
    EXPECT_FALSE (e.detectPanel->isVisible());
    EXPECT_EQ (e.maqamBox.getSelectedId(), bayati + 1);

    click (e.detectButton);
    EXPECT_TRUE (processor.liveDetection.isEnabled());
    EXPECT_EQ (e.detectPanel->shown.numCandidates, 0);
}

// The button and the panel speak the interface language.
TEST_F (DetectPanelTest, TextsFollowTheInterfaceLanguage)
{
    UiLang::setEnglish (true);
    auto& e = openEditor();
    EXPECT_EQ (e.detectButton.getButtonText(), "Detect");
    EXPECT_EQ (e.detectPanel->applyButtons[0].getButtonText(), "Apply");
    click (e.languageButton); // to Arabic
    EXPECT_TRUE (ArabicText::hasRightToLeft (e.detectButton.getButtonText()));
    EXPECT_TRUE (ArabicText::hasRightToLeft (e.detectPanel->applyButtons[0].getButtonText()));
}

// The last line names what the recent phrases are in only while it corrects otherwise than the steps
// that are on (Bayati on D here), with its confidence; a reading below one half is marked uncertain.
// Each row is one update of the recent section and the line it must give.
TEST_F (DetectPanelTest, NowLineShowsOnlyAMaqamThatDiffersFromTheAppliedOne)
{
    UiLang::setEnglish (true);
    auto& e = openEditor();
    auto& panel = *e.detectPanel;
    panel.setPolling (false);
    auto maqamOn = [] (const char* name, int root, double tuningHz)
    {
        Detect::Candidate c;
        c.entries[0] = maqamIndexOf (name);
        c.numEntries = 1;
        c.root = root;
        c.tuningHz = tuningHz;
        const auto pattern = stepPattern (kMaqamat[(size_t) c.entries[0]]);
        std::copy (pattern.begin(), pattern.end(), c.stepEnabled);
        return c;
    };
    ASSERT_TRUE (MaqamSetting::apply (processor, maqamOn ("Bayati", 2, 440.0), false));

    const struct
    {
        const char* maqam;
        int root;
        double tuningHz, confidence;
        bool known;
        const char* line;
    } rows[] = {
        {"Saba", 2, 440.0, 0.8, false, ""},                         // nothing heard enough yet
        {"Bayati", 2, 440.0, 0.9, true, ""},                        // the applied maqam
        {"Bayati", 2, 444.0, 0.9, true, ""},                        // 16 cents off: the same steps
        {"Saba", 2, 440.0, 0.8, true, "now: Saba on D   80%"},      // another jins on the same tonic
        {"Saba", 2, 440.0, 0.3, true, "now: Saba on D?   30%"},     // the same, unclear
        {"Bayati", 4, 440.0, 0.62, true, "now: Bayati on E   62%"}, // the same maqam on another tonic
        {"Bayati", 2, 440.0, 0.9, true, ""},                        // back: the line goes
    };
    for (const auto& row : rows)
    {
        SectionFollower::Recent recent;
        recent.known = row.known;
        recent.candidate = maqamOn (row.maqam, row.root, row.tuningHz);
        recent.confidence = row.confidence;
        panel.showRecent (recent);
        EXPECT_EQ (panel.nowText(), juce::String (row.line))
            << row.maqam << " on " << row.root << " at " << row.tuningHz << " Hz, " << row.confidence;
        EXPECT_EQ (panel.nowShown, *row.line != '\0');
    }

    // Saba is applied (by hand or by Follow): the same recent reading is no longer news.
    SectionFollower::Recent saba;
    saba.known = true;
    saba.candidate = maqamOn ("Saba", 2, 440.0);
    saba.confidence = 0.8;
    panel.showRecent (saba);
    EXPECT_TRUE (panel.nowShown);
    ASSERT_TRUE (MaqamSetting::apply (processor, saba.candidate, false));
    panel.showRecent (saba);
    EXPECT_FALSE (panel.nowShown);

    // In Arabic the line names the maqam in Arabic.
    panel.showRecent (
        [&]
        {
            auto r = saba;
            r.candidate = maqamOn ("Bayati", 2, 440.0);
            return r;
        }());
    click (e.languageButton);
    EXPECT_TRUE (panel.nowText().contains (MaqamNames::shown (maqamIndexOf ("Bayati"), false)));
    EXPECT_TRUE (panel.nowText().startsWith (juce::String::fromUTF8 ("الآن:")));
}

TEST_F (DetectPanelTest, BeforeTheFirstProposalTheTitleCountsTheSteadySecondsNeeded)
{
    auto& e = openEditor();
    const double needed = processor.liveDetection.stableSecondsNeeded();
    ASSERT_EQ (needed, 5.0);
    struct Case
    {
        double heard;
        bool proposed;
        const char* english;
        const char* arabic;
    };
    const Case cases[] = {
        {0.0, false, "Listening... sing or play a few phrases", "جارٍ الاستماع... غنِّ أو اعزف بضع جمل"},
        {0.6, false, "Listening... sing or play a few phrases", "جارٍ الاستماع... غنِّ أو اعزف بضع جمل"},
        {3.7, false, "Listening... 3 of 5 s of steady pitch needed",
         "جارٍ الاستماع... 3 من 5 ث لازمة من النغمات الثابتة"},
        {7.0, false, "Listening... 5 of 5 s of steady pitch needed",
         "جارٍ الاستماع... 5 من 5 ث لازمة من النغمات الثابتة"},
        {24.0, true, "Best matches after 24 s of steady pitch", "أقرب المقامات بعد 24 ث من النغمات الثابتة"},
    };
    for (const bool english : {true, false})
    {
        UiLang::setEnglish (english);
        for (const auto& c : cases)
        {
            auto r = snapshot();
            r.numCandidates = c.proposed ? r.numCandidates : 0;
            r.stableSeconds = c.heard;
            e.detectPanel->show (r);
            EXPECT_EQ (e.detectPanel->statusText(), juce::String::fromUTF8 (english ? c.english : c.arabic))
                << c.heard << " s";
        }
    }
}
