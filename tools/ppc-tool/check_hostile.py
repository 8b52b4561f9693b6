#!/usr/bin/env python3
"""ppc-tool against hostile packages, WAV files and paths: every case ends in bounded time with
the expected exit code and message, never with a signal, never touches a file it was not asked
to write, and leaves no temporary file behind.

usage: check_hostile.py PPC_TOOL EXAMPLE_FOLDER FIXTURE_DIR SCRATCH_DIR
"""
import os
import re
import shutil
import struct
import subprocess
import sys

tool, example, fixtures, scratch = sys.argv[1:5]
speech = os.path.join(fixtures, "speech_low_16000.wav")
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def header(name, size):
    """A ustar header block as ppc-tool writes one; name is bytes."""
    h = bytearray(512)
    h[0:len(name)] = name[:100]
    h[100:108] = b"000777 \0"
    h[124:136] = b"%011o " % size
    h[136:148] = b"%011o " % 0
    h[156:157] = b"0"
    h[257:263] = b"ustar\0"
    h[263:265] = b"00"
    h[148:156] = b" " * 8
    h[148:156] = b"%06o\0 " % sum(h)
    return bytes(h)


def archive(path, entries):
    """Writes entries (name bytes, data bytes) as the strict archive the reader accepts."""
    with open(path, "wb") as out:
        for name, data in entries:
            out.write(header(name, len(data)) + data + b"\0" * ((512 - len(data) % 512) % 512))
        out.write(b"\0" * 1024)
    return path


def example_entries(json=None):
    names = sorted(n for n in os.listdir(example) if not n.startswith("."))
    entries = [(n.encode(), open(os.path.join(example, n), "rb").read()) for n in names if n != "model.json"]
    description = json if json is not None else open(os.path.join(example, "model.json"), "rb").read()
    return [(b"model.json", description)] + entries


def folder_of(name, json=None, extra=()):
    """A package folder like the example, with another description and extra files."""
    path = os.path.join(scratch, name)
    os.makedirs(path)
    for entry, data in example_entries(json) + list(extra):
        with open(os.path.join(path, entry.decode()), "wb") as f:
            f.write(data)
    return path


def run(args, env=None):
    """(exit code, stderr + stdout) of ppc-tool, or None when it does not end within 30 s."""
    try:
        result = subprocess.run([tool, *args], capture_output=True, timeout=30,
                                env=dict(os.environ, **(env or {})))
    except subprocess.TimeoutExpired:
        return None
    return result.returncode, (result.stderr + result.stdout).decode("utf-8", "replace")


def files_in(folder):
    return sorted(os.listdir(folder))


def values(name):
    data = open(os.path.join(example, name), "rb").read()
    return list(struct.unpack("<%dd" % (len(data) // 8), data))


def packed(name, **files):
    """The example packed with some model files replaced by lists of values."""
    extra = [(n.encode(), struct.pack("<%dd" % len(v), *v)) for n, v in files.items()]
    folder = folder_of(name, extra=extra)
    package = os.path.join(scratch, name + ".ppc")
    check(run(["pack", folder, package]) == (0, ""), "packing %s failed" % name)
    return package


shutil.rmtree(scratch, ignore_errors=True)
os.makedirs(scratch)
good = os.path.join(scratch, "good.ppc")
check(run(["pack", example, good]) == (0, ""), "packing the example failed")
wav = os.path.join(scratch, "in.wav")
shutil.copyfile(speech, wav)

deep = b'{"a":' * 100000 + b"1" + b"}" * 100000
deep_package = archive(os.path.join(scratch, "deep.ppc"), example_entries(deep))
deep_folder = folder_of("deep", deep)
fifo = os.path.join(scratch, "fifo")
os.mkfifo(fifo)
fifo_folder = os.path.join(scratch, "fifo-folder")
os.makedirs(fifo_folder)
os.mkfifo(os.path.join(fifo_folder, "model.json"))
huge_folder = folder_of("huge")
with open(os.path.join(huge_folder, "video.bin"), "wb") as f:
    f.truncate(300 << 20)  # sparse: nothing is written
out = os.path.join(scratch, "out.wav")
out_ppc = os.path.join(scratch, "out.ppc")
null_link = os.path.join(scratch, "null.wav")
os.symlink("/dev/null", null_link)
wav_link = os.path.join(scratch, "link.wav")
os.symlink(wav, wav_link)
package_hard_link = os.path.join(scratch, "same.ppc")
os.link(good, package_hard_link)
model_json_in_folder = os.path.join(huge_folder, "model.json")
# Packages whose engine cannot be built: read with another key seed, changed after packing, or
# holding values no voice model has. They are refused at the build with a message, not converted
# to silence.
order = 24
gv = values("16000.gvpf")
diff = values("16000.diffgmm")
mixture = values("16000.gmm")  # one mixture: weight, then 2D values of each kind
mixtures = [1.0 / 1025] * 1025 + sum((mixture[1 + k * 2 * order:1 + (k + 1) * 2 * order] * 1025 for k in range(5)), [])
changed = os.path.join(scratch, "changed.ppc")
data = open(good, "rb").read()
check(data.count(b"Example voice") == 1, "the example's title is not where expected")
with open(changed, "wb") as f:
    f.write(data.replace(b"Example voice", b"Example voicf"))
unreadable = r"the engine cannot be built: the model files cannot be read with this build's package key seed, " \
             r"or changed after packing \(error 22\)"
unbuildable = [
    ("another key seed", good, {"PARLUNE_PACKAGE_KEY_SEED": "0"}, unreadable),
    ("model.json changed after packing", changed, {}, unreadable),
    ("GV scale 1e10", packed("gv-scale-1e10", **{"16000.gvpf": [1e10] * order + gv[order:]}), {}, unreadable),
    ("GV scale 1e300", packed("gv-scale-1e300", **{"16000.gvpf": [1e300] * order + gv[order:]}), {}, unreadable),
    ("GV bias 1e10", packed("gv-bias-1e10", **{"16000.gvpf": gv[:order] + [1e10] * order}), {}, unreadable),
    ("GV bias 1e300", packed("gv-bias-1e300", **{"16000.gvpf": gv[:order] + [1e300] * order}), {}, unreadable),
    ("difference means 1e300", packed("diff-mean", **{"16000.diffgmm": diff[:1 + 2 * order] + [1e300] * 2 * order
                                                      + diff[1 + 4 * order:]}), {}, unreadable),
    ("difference variances 5e-324", packed("diff-var", **{"16000.diffgmm": diff[:1 + 8 * order] + [5e-324] * 2 * order}),
     {}, unreadable),
    ("1025 mixtures", packed("mixtures", **{"16000.gmm": mixtures, "16000.intragmm": mixtures,
                                            "16000.diffgmm": mixtures}), {},
     r"a model file has more than 1024 mixtures, the most the engine takes \(error 23\)"),
]

# Runs that must fail: arguments, exit code, message (and environment). No signal, no hang, and
# every file that was there before stays as it was.
refusals = [(name, ["convert", "--package", package, wav, out], 1, pattern, env)
            for name, package, env, pattern in unbuildable] + [
    ("inspect: nested objects", ["inspect", deep_package], 1, r"deep.ppc: model.json is missing or invalid.*\(error 10\)"),
    ("convert: nested objects", ["convert", "--package", deep_package, wav, out], 1, r"\(error 10\)"),
    ("pack: nested objects", ["pack", deep_folder, out_ppc], 1, r"model.json: not a JSON object: nested deeper than 64"),
    ("inspect: FIFO", ["inspect", fifo], 1, r"fifo: the file cannot be opened: it is a FIFO, not a regular file"),
    ("convert: FIFO package", ["convert", "--package", fifo, wav, out], 1,
     r"fifo: the file cannot be opened: it is a FIFO, not a regular file"),
    ("convert: FIFO input", ["convert", "--package", good, fifo, out], 1,
     r"fifo: cannot be read: it is a FIFO, not a regular file"),
    ("convert: FIFO output", ["convert", "--package", good, wav, fifo], 1,
     r"fifo: it is a FIFO, not a regular file: not replaced"),
    ("convert: device output", ["convert", "--package", good, wav, null_link], 1,
     r"null.wav: it is a character device, not a regular file: not replaced"),
    ("convert: folder output", ["convert", "--package", good, wav, scratch], 1, r"it is a folder, not a regular file"),
    ("convert: output is the input", ["convert", "--package", good, wav, wav], 1,
     r"in.wav: it is the same file as .*in.wav: not replaced"),
    ("convert: output links to the input", ["convert", "--package", good, wav, wav_link], 1,
     r"link.wav: it is the same file as .*in.wav: not replaced"),
    ("convert: output is the package", ["convert", "--package", good, wav, package_hard_link], 1,
     r"same.ppc: it is the same file as .*good.ppc: not replaced"),
    ("pack: FIFO output", ["pack", example, fifo], 1, r"fifo: it is a FIFO, not a regular file: not replaced"),
    ("pack: output is a packed file", ["pack", huge_folder, model_json_in_folder], 1,
     r"model.json: it is the same file as .*model.json: not replaced"),
    ("pack: FIFO description", ["pack", fifo_folder, out_ppc], 1, r"fifo-folder: no model.json"),
    ("pack: 300 MiB entry", ["pack", huge_folder, out_ppc], 1,
     r"video.bin: larger than a package entry may hold \(268435456 bytes\)"),
]
for name, args, code, pattern, *env in refusals:
    before = {f: os.lstat(os.path.join(scratch, f)).st_mtime_ns for f in files_in(scratch)}
    result = run(args, *env)
    check(result is not None, "%s: still running after 30 s" % name)
    if result is None:
        continue
    check(result[0] == code, "%s: exit %d, expected %d: %s" % (name, result[0], code, result[1]))
    check(re.search(pattern, result[1]), "%s: message %r" % (name, result[1]))
    after = {f: os.lstat(os.path.join(scratch, f)).st_mtime_ns for f in files_in(scratch)}
    check(after == before, "%s: files changed: %r" % (name, set(after.items()) ^ set(before.items())))
check(os.path.islink(null_link) and os.path.islink(wav_link), "a link given as output was replaced")
result = run(["convert", "--package", good, wav, out])
check(result is not None and result[0] == 0, "the example does not convert: %r" % (result,))
os.remove(out)
check(open(wav, "rb").read() == open(speech, "rb").read(), "the input WAV changed")

# Writes through a name someone planted beside the output: neither the link's target nor a file
# of that name is touched, and the output becomes a file of its own.
victim = os.path.join(scratch, "victim")
for name, args, output in [
    ("convert", ["convert", "--package", good, wav, out], out),
    ("pack", ["pack", example, out_ppc], out_ppc),
]:
    with open(victim, "wb") as f:
        f.write(b"keep")
    os.symlink(victim, output + ".part")
    result = run(args)
    check(result is not None and result[0] == 0, "%s beside a planted link: %r" % (name, result))
    check(open(victim, "rb").read() == b"keep", "%s: the planted link's target was written" % name)
    check(os.path.isfile(output) and not os.path.islink(output), "%s: the output is not a file of its own" % name)
    check(os.path.islink(output + ".part"), "%s: the planted link was replaced" % name)
    os.remove(output + ".part")
    with open(output + ".part", "wb") as f:
        f.write(b"not ours")
    result = run(args)
    check(result is not None and result[0] == 0, "%s beside a planted file: %r" % (name, result))
    check(open(output + ".part", "rb").read() == b"not ours", "%s: a file it did not create was written" % name)
    os.remove(output + ".part")
    os.remove(output)
os.remove(victim)

# Output names at the file-name limit still work.
limit = os.pathconf(scratch, "PC_NAME_MAX")
for name, args in [
    ("convert", ["convert", "--package", good, wav, os.path.join(scratch, "n" * (limit - 4) + ".wav")]),
    ("pack", ["pack", example, os.path.join(scratch, "n" * (limit - 4) + ".ppc")]),
]:
    result = run(args)
    check(result is not None and result[0] == 0, "%s to a name of %d bytes: %r" % (name, limit, result))
    output = args[-1]
    check(os.path.isfile(output), "%s: no output under the long name" % name)
    if os.path.exists(output):
        os.remove(output)

# Names that would act on a terminal are written out; the listing holds none of their bytes.
odd = archive(os.path.join(scratch, "odd.ppc"), [
    (b"model.json", b'{"title": "t\xe2\x80\xaeT\xc2\x85", "target": "a\\u001b[2J"}'),
    (b"img1\xc2\x9b2J.png", b"i"),
    (b"img2\xe2\x80\xaegnp.exe", b"i"),
    (b"img3\xff\xfe.png", b"i"),
])
result = run(["inspect", odd])
check(result is not None and result[0] == 0, "inspect of odd names: %r" % (result,))
if result is not None:
    listing = subprocess.run([tool, "inspect", odd], capture_output=True).stdout
    for raw in (b"\xc2\x9b", b"\xe2\x80\xae", b"\xff", b"\x1b", b"\xc2\x85"):
        check(raw not in listing, "inspect printed %r raw" % raw)
    for shown in (b"img1\\u009b2J.png", b"img2\\u202egnp.exe", b"img3\\xff\\xfe.png", b"title: t\\u202eT\\u0085",
                  b"target identifier: a\\x1b[2J"):
        check(shown in listing, "inspect does not show %r" % shown)

# A package with as many entries as an archive may hold lists them all.
many = archive(os.path.join(scratch, "many.ppc"),
               [(b"model.json", b"{}")] + [(b"img%d.png" % i, b"i") for i in range(4095)])
result = run(["inspect", many])
check(result is not None and result[0] == 0 and "entries: 4096" in result[1],
      "inspect of 4096 entries: %r" % (result[1][:200] if result else None))

for folder in (scratch, huge_folder, example):
    stray = [f for f in files_in(folder) if f.endswith(".part") or f.startswith(".")]
    check(not stray, "temporary files left in %s: %r" % (folder, stray))

for failure in failures:
    print("FAIL:", failure)
if not failures:
    shutil.rmtree(scratch, ignore_errors=True)
sys.exit(1 if failures else 0)
