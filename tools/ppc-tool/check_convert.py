#!/usr/bin/env python3
"""ppc-tool convert on test speech: the converted file keeps the duration and rate, is finite and
audible; the options reach the engine; bad input fails with a clear message and no output file.

usage: check_convert.py PPC_TOOL PACKAGE.ppc FIXTURE_DIR SCRATCH_DIR
"""
import math
import os
import re
import shutil
import struct
import subprocess
import sys

tool, package, fixtures, scratch = sys.argv[1:5]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def read_wav(path):
    """(rate, channels, format tag, bits, frames as lists per channel) of a PCM or float WAV."""
    data = open(path, "rb").read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", path
    pos, fmt = 12, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            tag, channels, rate = struct.unpack_from("<HHI", body)
            bits = struct.unpack_from("<H", body, 14)[0]
            if tag == 0xFFFE:
                tag = struct.unpack_from("<H", body, 24)[0]
            fmt = (tag, channels, rate, bits)
        elif chunk == b"data":
            tag, channels, rate, bits = fmt
            code, scale = {(1, 16): ("h", 32768.0), (3, 32): ("f", 1.0)}[(tag, bits)]
            values = struct.unpack("<%d%s" % (len(body) // (bits // 8), code), body)
            frames = [[v / scale for v in values[c::channels]] for c in range(channels)]
            return rate, channels, tag, bits, frames
        pos += 8 + size + (size & 1)
    raise ValueError(path + ": no data")


def write_float_wav(path, rate, channels):
    """32-bit float WAV, interleaved from one list per channel."""
    body = b"".join(struct.pack("<%df" % len(channels), *frame) for frame in zip(*channels))
    fmt = struct.pack("<HHIIHH", 3, len(channels), rate, rate * 4 * len(channels), 4 * len(channels), 32)
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(body)) + b"WAVE")
        out.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(body)) + body)


def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / max(1, len(samples)))


def convert(inp, out, *options):
    return subprocess.run([tool, "convert", "--package", package, *options, inp, out],
                          capture_output=True, text=True)


shutil.rmtree(scratch, ignore_errors=True)
os.makedirs(scratch)
speech16 = os.path.join(fixtures, "speech_low_16000.wav")
speech44 = os.path.join(fixtures, "speech_low_44100.wav")
rate16, _, _, _, (mono16,) = read_wav(speech16)

# The lower narrator at full and half level as a stereo float file, and its mix as a mono one.
stereo = os.path.join(scratch, "stereo.wav")
write_float_wav(stereo, rate16, [mono16, [0.5 * s for s in mono16]])
mixed = os.path.join(scratch, "mixed.wav")
write_float_wav(mixed, rate16, [[0.75 * s for s in mono16]])

# Inputs at another rate than the package's (resampled both ways) and at the same rate.
cases = [
    ("16-bit mono at 16000 Hz", speech16, 1.0),
    ("16-bit mono at 44100 Hz", speech44, 1.0),
    ("float stereo at 16000 Hz", stereo, 0.75),
    ("float mono at 16000 Hz", mixed, 1.0),
]
levels, outputs = {}, {}
for name, inp, gain in cases:
    out = os.path.join(scratch, "out.wav")
    result = convert(inp, out)
    check(result.returncode == 0, "%s: exit %d: %s" % (name, result.returncode, result.stderr))
    if result.returncode != 0:
        continue
    in_rate, in_channels, in_tag, in_bits, in_frames = read_wav(inp)
    rate, channels, tag, bits, (samples,) = read_wav(out)
    check(channels == 1, "%s: %d channels out" % (name, channels))
    check((rate, tag, bits) == (in_rate, in_tag, in_bits), "%s: format %r, not the input's" % (name, (rate, tag, bits)))
    check(len(samples) == len(in_frames[0]), "%s: %d frames out of %d" % (name, len(samples), len(in_frames[0])))
    check(all(math.isfinite(s) for s in samples), "%s: non-finite samples" % name)
    check((in_channels > 1) == ("2 channels mixed down to one" in result.stderr), "%s: mix-down note" % name)
    # After the engine's silent start, the voice comes out near the speaker's level.
    skip = rate // 4
    level = 20 * math.log10(max(1e-9, rms(samples[skip:])) / (gain * rms(in_frames[0][skip:])))
    check(abs(level) < 10, "%s: level %.1f dB from the input" % (name, level))
    levels[name] = level
    outputs[name] = samples

# Stereo is mixed down to the average of its channels before the conversion.
check(outputs.get("float stereo at 16000 Hz") == outputs.get("float mono at 16000 Hz"),
      "stereo does not convert as its mono mix")

# The options reach the engine: each changes the result.
reference = os.path.join(scratch, "reference.wav")
convert(speech16, reference)
_, _, _, _, (plain,) = read_wav(reference)
for options in (["--gate", "off"], ["--limiter", "off"], ["--gv", "0"], ["--gate-level", "1"]):
    out = os.path.join(scratch, "options.wav")
    result = convert(speech16, out, *options)
    check(result.returncode == 0, "%r: exit %d: %s" % (options, result.returncode, result.stderr))
    if result.returncode == 0:
        _, _, _, _, (samples,) = read_wav(out)
        check(samples != plain, "%r: output same as with the defaults" % options)
        if options == ["--gate-level", "1"]:
            check(rms(samples) < 0.01 * rms(plain), "a closed gate lets the voice through")

# Failures: exit code, message, and no output file left behind.
truncated = os.path.join(scratch, "truncated.ppc")
with open(package, "rb") as src, open(truncated, "wb") as dst:
    dst.write(src.read(3000))
text_file = os.path.join(scratch, "notes.wav")
with open(text_file, "w") as f:
    f.write("not audio\n")
missing = os.path.join(scratch, "missing.wav")
out = os.path.join(scratch, "failed.wav")
errors = [
    ("missing package", ["--package", missing + ".ppc", speech16, out], 1, r"the file cannot be opened \(error 9\)"),
    ("cut package", ["--package", truncated, speech16, out], 1, r"truncated.ppc: not a valid package archive \(error 12\)"),
    ("missing input", ["--package", package, missing, out], 1, r"missing.wav: cannot be read: .+"),
    ("input not audio", ["--package", package, text_file, out], 1, r"notes.wav: cannot be read: .+"),
    ("output folder missing", ["--package", package, speech16, os.path.join(scratch, "no", "out.wav")], 1,
     r"out.wav: cannot be written"),
    ("no package", [speech16, out], 2, r"--package is required"),
    ("one file", ["--package", package, speech16], 2, r"expected one input and one output file"),
    ("switch value", ["--package", package, "--gate", "yes", speech16, out], 2, r"--gate takes on or off"),
    ("level out of range", ["--package", package, "--gate-level", "1.5", speech16, out], 2,
     r"--gate-level takes a number from 0 to 1"),
    ("gv not a number", ["--package", package, "--gv", "nan", speech16, out], 2, r"--gv takes a number from 0 to 1"),
    ("unknown option", ["--package", package, "--speed", "2", speech16, out], 2, r"unknown option --speed"),
]
for name, args, code, pattern in errors:
    result = subprocess.run([tool, "convert", *args], capture_output=True, text=True)
    check(result.returncode == code, "%s: exit %d, expected %d" % (name, result.returncode, code))
    check(re.search(pattern, result.stderr), "%s: message %r" % (name, result.stderr))
    check(not os.path.exists(out) and not os.path.exists(out + ".part"), "%s: left an output file" % name)

for failure in failures:
    print("FAIL:", failure)
if not failures:
    print("levels: " + ", ".join("%s %.1f dB" % item for item in levels.items()))
    shutil.rmtree(scratch, ignore_errors=True)
sys.exit(1 if failures else 0)
