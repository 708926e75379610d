#include "../EditorTestSupport.h"
#include "AllocationGuard.h"
#include "editor/Palette.h"
#include "editor/graph/PitchGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>

using editortest::channelDistance;

namespace
{
constexpr double kTonicHz = 261.6255653005986; // C4

/** A graph at the default meter size over C with steps C, D (4) and G (14, bypassed), fed by its own
    queue, with a six-second synthetic history:
    0..2 s  the voice glides from 150 to 250 cents above C, corrected onto D;
    2..3 s  unvoiced;
    3..6 s  the voice holds 660 cents, corrected onto G. */
struct PitchGraphDrawing : ::testing::Test
{
    PitchGraphDrawing()
    {
        scale.tonicHz = kTonicHz;
        scale.rootIndex = 0;
        scale.enabledMask = (1u << 0) | (1u << 4) | (1u << 14);
        scale.bypassMask = 1u << 14;
        graph = std::make_unique<PitchGraph> (*fifo, [this] { return scale; });
        graph->setBounds (0, 0, 736, 176);
    }

    static double hzAbove (double cents) { return kTonicHz * std::exp2 (cents / 1200.0); }

    void feedSyntheticHistory()
    {
        for (int i = 0; i <= 2000; ++i)
        {
            const double t = i * 0.003;
            PitchRecord r;
            r.seconds = 100.0 + t;
            r.voiced = t < 2.0 || t >= 3.0;
            const double sung = t < 2.0 ? 150.0 + 50.0 * t : 660.0, target = t < 2.0 ? 200.0 : 700.0;
            r.detectedHz = r.voiced ? (float) hzAbove (sung) : 0.0f;
            r.ratio = (float) std::exp2 ((target - sung) / 1200.0);
            r.targetStep = t < 2.0 ? 4 : 14;
            push (r);
        }
    }

    void push (const PitchRecord& r)
    {
        if (!fifo->push (r))
        {
            graph->tick (0.0); // the queue is smaller than the history: drain it as the editor would
            fifo->push (r);
        }
    }

    juce::Image paint()
    {
        juce::Image image (juce::Image::ARGB, graph->getWidth(), graph->getHeight(), true);
        juce::Graphics g (image);
        graph->paint (g);
        return image;
    }

    int xAt (double secondsAgo) const { return (int) std::floor (graph->xOfSeconds (106.0 - secondsAgo)); }
    int yAt (double centsAboveTonic) const
    {
        return (int) std::floor (graph->yOfCents (1200.0 * std::log2 (hzAbove (centsAboveTonic) / 440.0)));
    }

    /** The pixel of rows y - 2 .. y + 2 in column x nearest to colour c, as its distance. */
    static int nearestIn (const juce::Image& image, int x, int y, juce::Colour c)
    {
        int best = 255;
        for (int dy = -2; dy <= 2; ++dy)
            best = juce::jmin (best, channelDistance (image.getPixelAt (x, y + dy), c));
        return best;
    }

    /** Pixels of the rectangle within tolerance of colour c. */
    static int count (const juce::Image& image, juce::Rectangle<int> r, juce::Colour c, int tolerance)
    {
        int n = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                n += channelDistance (image.getPixelAt (x, y), c) <= tolerance ? 1 : 0;
        return n;
    }

    editortest::ScopedTestHome home;
    std::unique_ptr<PitchRecordFifo> fifo = std::make_unique<PitchRecordFifo>();
    GridScale scale;
    std::unique_ptr<PitchGraph> graph;
};

const juce::Colour kFace{0xff080a0e};
} // namespace

TEST_F (PitchGraphDrawing, TracesGapGridAndNamesOfASyntheticHistoryInBothLanguages)
{
    feedSyntheticHistory();
    graph->tick (1.0 / 30.0);
    // The view holds the last second's voice (660..700 cents) and, here, the glide too.
    EXPECT_LT (graph->range().lowCents(), 1200.0 * std::log2 (hzAbove (150.0) / 440.0));
    EXPECT_GT (graph->range().highCents(), 1200.0 * std::log2 (hzAbove (1200.0) / 440.0));

    juce::Image images[2];
    for (const bool english : {false, true})
    {
        graph->setLanguage (english);
        const auto image = paint();
        images[english ? 1 : 0] = image;
        editortest::savePng (image, editortest::artefactFolder().getChildFile (
                                        english ? "pitch_graph_en.png" : "pitch_graph_ar.png"));
        const auto plot = graph->plotArea();

        // Corrected (bright) on G and D, detected (dim) where the voice was; the newest at the right edge.
        EXPECT_LE (nearestIn (image, xAt (1.5), yAt (700.0), kYellow), 8);
        EXPECT_LE (nearestIn (image, plot.getRight() - 1, yAt (700.0), kYellow), 8);
        EXPECT_LE (nearestIn (image, xAt (5.0), yAt (200.0), kYellow), 8);
        EXPECT_LE (nearestIn (image, xAt (1.5), yAt (660.0), kTextDim), 8);
        EXPECT_LE (nearestIn (image, xAt (5.8), yAt (160.0), kTextDim), 8); // 0.2 s in: sung 160

        // The unvoiced second is a gap in both traces: nothing near either colour in those columns.
        const auto gap =
            juce::Rectangle<int> (xAt (3.9), plot.getY() + 20, xAt (3.1) - xAt (3.9), plot.getHeight() - 20);
        EXPECT_EQ (count (image, gap, kYellow, 40), 0);
        EXPECT_EQ (count (image, gap.withTrimmedTop (0), kTextDim, 6), 0);

        // Grid lines in the gap: the root stands out (blue), D is solid, G (bypassed) dashed.
        const int across = gap.getWidth();
        auto lineShare = [&] (double cents)
        {
            int lit = 0;
            for (int x = gap.getX(); x < gap.getRight(); ++x)
            {
                const int y = yAt (cents);
                lit += image.getPixelAt (x, y) != kFace || image.getPixelAt (x, y + 1) != kFace ? 1 : 0;
            }
            return (double) lit / across;
        };
        EXPECT_EQ (lineShare (0.0), 1.0);
        EXPECT_EQ (lineShare (200.0), 1.0);
        EXPECT_NEAR (lineShare (700.0), 0.5, 0.05);
        EXPECT_EQ (lineShare (500.0), 0.0) << "no line where no step is";
        auto brighter = [&] (int x, int y)
        {
            const auto a = image.getPixelAt (x, y), b = image.getPixelAt (x, y + 1);
            return a.getBrightness() >= b.getBrightness() ? a : b;
        };
        const auto rootPixel = brighter (gap.getCentreX(), yAt (0.0));
        EXPECT_GT (rootPixel.getBlue(), rootPixel.getRed() + 40) << "the root line is blue";
        const auto dPixel = brighter (gap.getCentreX(), yAt (200.0));
        EXPECT_LT (std::abs (dPixel.getBlue() - dPixel.getRed()), 20) << "other lines are grey";
        // The step held at the newest analysis (G) is lit; D is not held now. A line between two rows
        // shares its light between them: their sum above the face is the line's light wherever it falls.
        auto lightAt = [&] (int x, double cents)
        {
            float sum = 0.0f;
            for (int y = yAt (cents); y <= yAt (cents) + 1; ++y)
                sum += image.getPixelAt (x, y).getBrightness() - kFace.getBrightness();
            return sum;
        };
        float brightestG = 0.0f;
        for (int x = gap.getX(); x < gap.getRight(); ++x)
            brightestG = juce::jmax (brightestG, lightAt (x, 700.0));
        EXPECT_GT (brightestG, lightAt (gap.getCentreX(), 200.0) + 0.05f);

        // Names in the gutter beside the root, D and G; none beside the empty octave half-way up.
        const auto gutter = [&] (double cents) { return juce::Rectangle<int> (4, yAt (cents) - 5, 44, 10); };
        EXPECT_GT (count (image, gutter (0.0), kText, 60), 3);
        EXPECT_GT (count (image, gutter (200.0), kTextDim, 40), 3);
        EXPECT_GT (count (image, gutter (700.0), kTextDim, 40), 3);
        EXPECT_EQ (count (image, gutter (450.0), kTextDim, 40), 0);

        // Nothing drawn outside the meter's face except the face's own corners.
        EXPECT_EQ (image.getPixelAt (0, 0), kBg);
        EXPECT_EQ (image.getPixelAt (735, 175), kBg);
    }

    // The legend and the note names change with the language (traditional degree names in Arabic); the
    // traces and the grid do not.
    const auto plot = graph->plotArea();
    const auto legend = graph->legendArea();
    auto differing = [&] (juce::Rectangle<int> r)
    {
        int n = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                n += images[0].getPixelAt (x, y) != images[1].getPixelAt (x, y) ? 1 : 0;
        return n;
    };
    EXPECT_GT (differing (legend), 20);
    EXPECT_GT (differing ({0, 0, plot.getX(), 176}), 20);
    EXPECT_EQ (differing (plot), 0);
}

TEST_F (PitchGraphDrawing, ACrowdedGridNamesTheHeldStepAndTheTonicAndTheLegendStaysOffTheLines)
{
    // Every quarter tone is a step: lines 4 rows apart, names 10 rows high. Wherever the voice is held,
    // its step's name is drawn beside its line, and so is the tonic's (C, the root, in every octave).
    scale.enabledMask = 0xffffffu;
    scale.bypassMask = 0;
    double t = 100.0;
    for (int held = 1; held <= 12; ++held)
    {
        for (int i = 0; i < 40; ++i)
        {
            PitchRecord r;
            r.seconds = (t += 0.003);
            r.voiced = true;
            r.detectedHz = (float) hzAbove (50.0 * held + 10.0);
            r.ratio = (float) std::exp2 (-10.0 / 1200.0);
            r.targetStep = held;
            push (r);
        }
        graph->tick (1.0 / 30.0);
        for (const bool english : {false, true})
        {
            graph->setLanguage (english);
            const auto image = paint();
            const auto what =
                (english ? "English, held step " : "Arabic, held step ") + std::to_string (held);
            if (held == 7)
                editortest::savePng (
                    image, editortest::artefactFolder().getChildFile (
                               english ? "pitch_graph_crowded_en.png" : "pitch_graph_crowded_ar.png"));
            // The name's body lies within a few rows of its line, drawn bright (the others are dim).
            auto brightNameAt = [&] (double cents)
            { return count (image, juce::Rectangle<int> (2, yAt (cents) - 4, 46, 9), kText, 60); };
            EXPECT_GT (brightNameAt (50.0 * held), 3) << what;
            for (double tonic : {-1200.0, 0.0, 1200.0}) // C, in every octave in view
                if (yAt (tonic) >= graph->plotArea().getY() && yAt (tonic) < graph->plotArea().getBottom())
                    EXPECT_GT (brightNameAt (tonic), 3) << what << ", tonic at " << tonic;

            // The legend is drawn in its band, above every line of the plot.
            const auto band = graph->legendArea();
            EXPECT_LE (band.getBottom(), graph->plotArea().getY()) << what;
            EXPECT_GT (count (image, band, kYellow, 60), 10) << what;
        }
    }
}

TEST_F (PitchGraphDrawing, PaintAllocatesNothingAfterTheFirstFrame)
{
    feedSyntheticHistory();
    graph->tick (1.0 / 30.0);
    juce::Image image (juce::Image::ARGB, 736, 176, true);
    juce::Graphics g (image);
    graph->paint (g); // the first frame may set up its images

    for (int frame = 0; frame < 5; ++frame)
    {
        // New analyses keep arriving, the view keeps moving: every frame differs.
        PitchRecord r;
        r.seconds = 106.0 + frame * 0.03;
        r.voiced = true;
        r.detectedHz = (float) hzAbove (900.0 + 100.0 * frame);
        fifo->push (r);

        {
            AllocationGuard guard;
            graph->tick (1.0 / 30.0);
            ASSERT_EQ (guard.count(), 0u) << "tick " << frame;
        }
        AllocationGuard guard;
        graph->paint (g);
        ASSERT_EQ (guard.count(), 0u) << "frame " << frame;
    }
}

TEST_F (PitchGraphDrawing, AbsurdHistoryDrawsNoTraceAndNeverThrows)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    const float hzs[] = {(float) nan, 0.0f, 1.0f, 1.0e6f, -440.0f, (float) inf, 3.0e38f, 1.0e-40f};
    const float ratios[] = {1.0f, (float) nan, 0.0f, 1.0e30f};
    const double times[] = {50.0, nan, inf, -inf, 50.01, 1.0e300, 50.02};

    const auto before = paint();
    int n = 0;
    for (double t : times)
        for (float hz : hzs)
            for (float ratio : ratios)
            {
                PitchRecord r;
                r.seconds = std::isfinite (t) ? t + n * 1e-6 : t;
                r.detectedHz = hz;
                r.ratio = ratio;
                r.voiced = true;
                r.targetStep = n % 2 == 0 ? -5 : 1000;
                ++n;
                push (r);
            }
    // And random bytes as records.
    std::mt19937 random (3);
    for (int i = 0; i < 3000; ++i)
    {
        PitchRecord r;
        auto* bytes = reinterpret_cast<unsigned char*> (&r);
        for (size_t b = 0; b < sizeof (r); ++b)
            bytes[b] = (unsigned char) random();
        r.voiced = (random() & 1) != 0;
        if (std::abs (r.detectedHz) >= 20.0f && std::abs (r.detectedHz) <= 5000.0f)
            r.detectedHz = 1.0e7f; // keep this part of the history absurd throughout
        push (r);
    }

    juce::Image after;
    EXPECT_NO_THROW ({
        graph->tick (1.0 / 30.0);
        after = paint();
    });
    EXPECT_EQ (graph->range().lowCents(), graph->range().lowCents()) << "the view is a number";
    const auto plot = graph->plotArea();
    EXPECT_EQ (count (after, plot, kYellow, 60), 0);
    int changed = 0;
    for (int y = 0; y < 176; ++y)
        for (int x = 0; x < 736; ++x)
            changed += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (changed, 0) << "an absurd history looks like no history";
}

TEST_F (PitchGraphDrawing, ScaledDisplayGetsTheSamePictureEnlarged)
{
    feedSyntheticHistory();
    graph->tick (1.0 / 30.0);
    const auto plain = paint();

    juce::Image doubled (juce::Image::ARGB, 2 * 736, 2 * 176, true);
    {
        juce::Graphics g (doubled);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        graph->paint (g);
    }
    // Away from edges, each pixel becomes a two-by-two block of about its colour.
    int far = 0;
    for (int y = 20; y < 170; y += 7)
        for (int x = 60; x < 720; x += 11)
            far += channelDistance (doubled.getPixelAt (2 * x + 1, 2 * y + 1), plain.getPixelAt (x, y)) > 60
                       ? 1
                       : 0;
    EXPECT_LT (far, 10);
    EXPECT_LE (nearestIn (doubled, 2 * xAt (1.5), 2 * yAt (700.0), kYellow), 40);
}
