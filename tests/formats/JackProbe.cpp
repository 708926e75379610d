// The JACK side of the external-host test (jalv_jack_test.sh): feeds a detuned tone into the plug-in
// that jalv runs, records what comes back, and checks it.
//
//   mirvane_jack_probe PLUGIN_CLIENT EXPECTED_LATENCY
//
// Connects its output to PLUGIN_CLIENT:audio_in_1/2 and PLUGIN_CLIENT:audio_out_1/2 to its two inputs,
// plays 2.5 s of a harmonic tone 30 cents above F4 (a step of the default scale, root E), and
// checks: both outputs finite and audible, their pitch within a few cents of F4 at the end, and the
// latency jalv announces on its output ports equal to EXPECTED_LATENCY. Prints what it measured.
// Exit code 0 when everything holds, 1 otherwise, 2 when JACK or the plug-in's ports are missing.

#include "PitchMeasure.h"
#include "TestSignals.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Probe
{
    jack_port_t* out = nullptr;
    jack_port_t* in[2]{};
    std::vector<float> signal;
    std::vector<float> recorded[2];
    std::atomic<bool> playing{false};
    std::atomic<size_t> position{0};
};

int processCallback (jack_nframes_t frames, void* arg)
{
    auto& probe = *static_cast<Probe*> (arg);
    auto* out = static_cast<float*> (jack_port_get_buffer (probe.out, frames));
    const float* in[2] = {static_cast<const float*> (jack_port_get_buffer (probe.in[0], frames)),
                          static_cast<const float*> (jack_port_get_buffer (probe.in[1], frames))};

    size_t pos = probe.position.load();
    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        const bool active = probe.playing.load() && pos < probe.signal.size();
        out[i] = active ? probe.signal[pos] : 0.0f;
        if (active)
        {
            probe.recorded[0][pos] = in[0][i];
            probe.recorded[1][pos] = in[1][i];
            ++pos;
        }
    }
    probe.position.store (pos);
    return 0;
}

bool connect (jack_client_t* client, const std::string& from, const std::string& to)
{
    const int result = jack_connect (client, from.c_str(), to.c_str());
    if (result != 0 && result != EEXIST)
    {
        std::printf ("cannot connect %s -> %s\n", from.c_str(), to.c_str());
        return false;
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s PLUGIN_CLIENT EXPECTED_LATENCY\n", argv[0]);
        return 2;
    }
    const std::string plugin = argv[1];
    const int expectedLatency = std::atoi (argv[2]);

    jack_status_t status{};
    jack_client_t* client = jack_client_open ("mirvane_probe", JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::printf ("cannot open a JACK client (status 0x%x)\n", (unsigned) status);
        return 2;
    }

    const double sampleRate = jack_get_sample_rate (client);
    const double stepHz = 329.6275569128699 * std::pow (2.0, 100.0 / 1200.0); // F4: step 2 above E4
    const double inputHz = stepHz * std::pow (2.0, 30.0 / 1200.0);

    Probe probe;
    probe.signal = TestSignals::harmonicTone (inputHz, sampleRate, (int) (2.5 * sampleRate), 8, 0.4f);
    probe.recorded[0].assign (probe.signal.size(), 0.0f);
    probe.recorded[1].assign (probe.signal.size(), 0.0f);
    probe.out = jack_port_register (client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    probe.in[0] = jack_port_register (client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    probe.in[1] = jack_port_register (client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback (client, processCallback, &probe);

    if (jack_activate (client) != 0)
    {
        std::printf ("cannot activate the JACK client\n");
        return 2;
    }

    const std::string self = jack_get_client_name (client);
    const bool wired = connect (client, self + ":out", plugin + ":audio_in_1") &&
                       connect (client, self + ":out", plugin + ":audio_in_2") &&
                       connect (client, plugin + ":audio_out_1", self + ":in_1") &&
                       connect (client, plugin + ":audio_out_2", self + ":in_2");
    if (!wired)
    {
        jack_client_close (client);
        return 2;
    }

    probe.playing = true;
    // The dummy backend runs in real time: wait for the tone to pass, with room for a slow machine.
    for (int i = 0; i < 600 && probe.position.load() < probe.signal.size(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    const size_t played = probe.position.load();

    // What jalv tells JACK about the plug-in's delay. Our own ports add none, so the largest latency
    // on jalv's ports is the plug-in's (jalv 1.6 files it under the playback latency of its outputs
    // and the capture latency of its inputs).
    jack_recompute_total_latencies (client);
    jack_nframes_t announced = 0;
    for (const char* port : {":audio_in_1", ":audio_out_1"})
        for (auto mode : {JackCaptureLatency, JackPlaybackLatency})
        {
            jack_latency_range_t range{};
            jack_port_get_latency_range (jack_port_by_name (client, (plugin + port).c_str()), mode, &range);
            announced = std::max (announced, range.max);
        }
    jack_deactivate (client);
    jack_client_close (client);

    bool ok = true;
    if (played < probe.signal.size())
    {
        std::printf ("only %zu of %zu samples went through JACK\n", played, probe.signal.size());
        return 1;
    }

    std::printf ("jack: %.0f Hz; latency announced by %s: %u samples (expected %d)\n", sampleRate,
                 plugin.c_str(), announced, expectedLatency);
    ok &= announced == (jack_nframes_t) expectedLatency;

    // The last second: long after the plug-in's latency and its retune time.
    const size_t window = (size_t) sampleRate;
    const size_t start = probe.signal.size() - window;
    const double inHz = PitchMeasure::peakHz (probe.signal, start, window, sampleRate, 250.0, 450.0);
    std::printf ("input:  %.2f Hz, %+.1f cents from F4\n", inHz, PitchMeasure::cents (inHz, stepHz));

    for (int ch = 0; ch < 2; ++ch)
    {
        double energy = 0;
        bool finite = true;
        for (size_t i = start; i < probe.signal.size(); ++i)
        {
            finite &= std::isfinite (probe.recorded[ch][i]);
            energy += (double) probe.recorded[ch][i] * probe.recorded[ch][i];
        }
        const double rms = std::sqrt (energy / (double) window);
        const double outHz =
            PitchMeasure::peakHz (probe.recorded[ch], start, window, sampleRate, 250.0, 450.0);
        const double off = PitchMeasure::cents (outHz, stepHz);
        std::printf ("output %d: %.2f Hz, %+.1f cents from F4, rms %.3f%s\n", ch + 1, outHz, off, rms,
                     finite ? "" : ", NOT FINITE");
        ok &= finite && rms > 0.05 && std::abs (off) < 5.0;
    }

    std::printf ("%s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
