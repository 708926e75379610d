#!/usr/bin/env python3
"""Writes the fuzzers' seed corpora: ordinary inputs, and the regression inputs of bugs found by
fuzzing. Run from anywhere; it writes beside itself. The files are committed; run it again only to
change the seeds."""
import math
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(here, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def wrapped(xml: bytes) -> bytes:
    """The framework's binary wrapping of a state: magic, 32-bit length, the text, a NUL."""
    return b"VC2!" + struct.pack("<I", len(xml) + 1) + xml + b"\0"


# ---- state restore -------------------------------------------------------------------------------
def state_xml(extra_child=b"", offsets=b"", graph=False):
    params = [("maqam", "0"), ("root", "4"), ("amount", "100.0"), ("speed", "90.0"), ("mix", "100.0"),
              ("tuning", "440.0"), ("roothf", "0.0"), ("lowlat", "0.0"), ("vibrato", "0.0"),
              ("formant", "0.0")]
    params += [("s%d" % k, "1.0" if k in (0, 3, 6, 10, 14, 17, 20) else "0.0") for k in range(24)]
    params += [("b%d" % k, "0.0") for k in range(24)]
    body = b"".join(b'  <PARAM id="%s" value="%s"/>\n' % (i.encode(), v.encode()) for i, v in params)
    root = b'<PARAMS graph="1">' if graph else b"<PARAMS>"
    return (b'<?xml version="1.0" encoding="UTF-8"?>\n\n' + root + b"\n" + body + extra_child + offsets +
            b"</PARAMS>\n")


s = "fuzz_state_restore"
put(s, "default_state", wrapped(state_xml()))
put(s, "state_as_text.xml", state_xml())
put(s, "state_with_offsets_and_graph",
    wrapped(state_xml(offsets=b'  <OFFSETS>\n    <STEP index="7" cents="-10.0"/>\n'
                                b'    <STEP index="12" cents="25.5"/>\n  </OFFSETS>\n', graph=True)))
put(s, "partial_state", wrapped(b'<PARAMS><PARAM id="amount" value="40.0"/><PARAM id="lowlat" value="1"/></PARAMS>'))
# Regressions. Hangs JUCE's XML parser (issue 13, bug 1).
put(s, "regress_hang_93_bytes",
    b'%<FOO>><PARAM id="amountxml version="1.0" encodin\x01<?xml versiong="UTF-8"?>" vanue="20"/></FO>')
# A valid state with a second XML declaration spliced into a child (bug 1).
xml = state_xml()
at = xml.index(b'<PARAM id="speed"')
put(s, "regress_hang_second_declaration",
    wrapped(xml[:at] + b'<PARAM id="speed<?xml version="1.0" encoding="UTF-8"?>" value="3"/>\n' + xml[at:]))
# Invalid UTF-8 in a quoted string: a heap over-read in the framework's parser (bug 2), 23 bytes.
bad = b'<PARAMS a="\xff\xff\xff'
put(s, "regress_invalid_utf8_23_bytes", b"VC2!" + struct.pack("<I", len(bad)) + bad + b"\0")
# Any root tag, duplicate and unknown children: must not be kept or written back (bug 4).
put(s, "regress_junk_children",
    wrapped(b'<FOO><PARAM id="s8" id="amount" value="5"/><PARAM id="zzz" value="1"/></FOO>'))
put(s, "regress_duplicate_params",
    wrapped(b'<PARAMS><PARAM id="amount" value="10"/><PARAM id="amount" value="90"/></PARAMS>'))
put(s, "regress_nan_value", wrapped(b'<PARAMS><PARAM id="tuning" value="nan"/><PARAM id="mix" value="1e999"/></PARAMS>'))

# ---- render options --------------------------------------------------------------------------------
o = "fuzz_render_options"


def args(*a):
    return b"\0".join(x if isinstance(x, bytes) else x.encode() for x in a)


put(o, "maqam_root", args("--maqam", "Bayati", "--root", "D", "take.wav", "out.wav"))
put(o, "every_option", args("--maqam", "3", "--root", "Eb", "--tuning", "442", "--amount", "80",
                            "--speed", "50", "--vibrato", "10", "--mix", "90", "--low-latency", "--block", "64",
                            "--keep-latency", "--bits", "24", "--set", "s5=on", "--set", "maqam=Rast",
                            "--pitch-csv", "p.csv", "--plot", "p.png", "--plot-size", "800x400", "--quiet",
                            "in.flac", "out.ogg"))
put(o, "help", args("--help"))
put(o, "list", args("--list-maqamat"))
put(o, "set_bad", args("--set", "amount=nan", "--set", "zzz=1", "a.wav", "b.wav"))
put(o, "arabic_maqam", args("--maqam", "\u0628\u064a\u0627\u062a\u064a", "a.wav", "b.wav"))
# Invalid UTF-8 in an argument: crashed the renderer (bug 2).
put(o, "regress_maqam_invalid_utf8", args("--maqam", b"\xe2", "in.wav", "out.wav"))
put(o, "regress_latin1_file_name", args(b"o\xe9.wav", "out.wav"))

# ---- audio input -----------------------------------------------------------------------------------
a = "fuzz_audio_input"


def wav(samples, rate=44100, channels=1, data_size=None):
    pcm = b"".join(struct.pack("<h", v) for v in samples)
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * 2, channels * 2, 16)
    size = len(pcm) if data_size is None else data_size
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", size) + pcm
    return b"RIFF" + struct.pack("<I", min(0xFFFFFFFF, len(body) if data_size is None else size + 36)) + body


tone = [int(12000 * math.sin(2 * math.pi * 220 * i / 44100)) for i in range(4410)]
put(a, "tone_mono.wav", wav(tone))
put(a, "tone_stereo_8k.wav", wav([v for v in tone[:800] for _ in (0, 1)], rate=8000, channels=2))


def aiff(samples, rate=44100):
    pcm = b"".join(struct.pack(">h", v) for v in samples)
    # 80-bit extended sample rate
    exponent = 16383 + int(math.floor(math.log2(rate)))
    mantissa = int(rate * 2 ** (63 - math.floor(math.log2(rate))))
    comm = struct.pack(">hIh", 1, len(samples), 16) + struct.pack(">HQ", exponent, mantissa)
    ssnd = struct.pack(">II", 0, 0) + pcm
    body = b"AIFF" + b"COMM" + struct.pack(">I", len(comm)) + comm + b"SSND" + struct.pack(">I", len(ssnd)) + ssnd
    return b"FORM" + struct.pack(">I", len(body)) + body


put(a, "tone_mono.aiff", aiff(tone[:2000]))
# A WAV whose data chunk claims 0x7FFFFFF0 bytes (bug 3).
put(a, "regress_wav_claims_0x7FFFFFF0_bytes", wav(tone[:1000], data_size=0x7FFFFFF0))


def crc8(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = ((crc << 1) ^ 0x07) & 0xFF if crc & 0x80 else (crc << 1) & 0xFF
    return crc


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x8005) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def flac(total_samples, frames, block=4096, rate=44100):
    """Mono 16-bit FLAC whose frames are constant subframes (one value per frame)."""
    info = struct.pack(">HH", block, block) + b"\0\0\0" + b"\0\0\0"
    packed = (rate << 44) | (0 << 41) | (15 << 36) | total_samples  # rate, channels-1, bits-1, samples
    info += packed.to_bytes(8, "big") + bytes(16)
    out = b"fLaC" + bytes([0x80]) + len(info).to_bytes(3, "big") + info
    for number, value in enumerate(frames):
        header = bytes([0xFF, 0xF8, 0x79, 0x08, number]) + (block - 1).to_bytes(2, "big")
        header += bytes([crc8(header)])
        frame = header + bytes([0x00]) + struct.pack(">h", value)
        out += frame + crc16(frame).to_bytes(2, "big")
    return out


put(a, "constant_frames.flac", flac(4096 * 4, [0, 1000, -1000, 0]))
# A FLAC whose header claims 2^36 - 1 samples (the field's largest value) over four frames (bug 3).
put(a, "regress_flac_claims_2e36_samples", flac((1 << 36) - 1, [0, 500, -500, 0]))


# ---- MIDI in --------------------------------------------------------------------------------------
def smf(tracks, division=960, fmt=1):
    """A Standard MIDI File of the given track bodies (event bytes, each ending with its end of track)."""
    out = b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), division)
    for body in tracks:
        out += b"MTrk" + struct.pack(">I", len(body)) + body
    return out


end_of_track = b"\x00\xFF\x2F\x00"
tempo = b"\x00\xFF\x51\x03\x07\xA1\x20"
rpn0 = b"\x00\xB0\x65\x00\x00\xB0\x64\x00\x00\xB0\x06\x02\x00\xB0\x26\x00"
notes = b"\x00\x90\x39\x64\x87\x40\xE0\x00\x50\x87\x40\x80\x39\x00"
running_status = b"\x00\x90\x39\x64\x83\x60\x3C\x64\x83\x60\x39\x00\x00\x3C\x00"
m = "fuzz_midi_in"
put(m, "notes_bend_rpn0.mid", smf([tempo + rpn0 + notes + end_of_track]))
put(m, "running_status.mid", smf([running_status + end_of_track]))
put(m, "two_tracks_smpte.mid", smf([tempo + end_of_track, notes + end_of_track], division=0xE728))
put(m, "truncated.mid", smf([tempo + notes + end_of_track])[:-5])
put(m, "absurd_track_length.mid", smf([notes + end_of_track])[:18] + b"\xFF\xFF\xFF\xF0" + notes)
put(m, "live_stream", b"\x90\x3C\x64\xF0\x01\x02\xF7\x3E\x64\xE0\x7F\x7F\xB0\x7B\x00\xC0\x05")
