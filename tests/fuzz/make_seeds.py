#!/usr/bin/env python3
"""Writes the seeds of the fuzz targets into corpus/<target>/: packages, OSC datagrams, XML texts,
pictures (made by ImageMagick's convert from pixels of our own).

Archives are written block by block here (one header per entry, data padded to 512 bytes, two
zero blocks, no record padding), the layout the package reader accepts.
"""
import json
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def header(name, size):
    h = bytearray(512)
    n = name.encode("utf-8")[:99]
    h[0:len(n)] = n
    h[100:108] = b"000777 \0"
    h[108:116] = b"000200 \0"
    h[116:124] = b"000200 \0"
    h[124:136] = b"%011o " % size
    h[136:148] = b"%011o " % (int(time.mktime((2026, 1, 1, 0, 0, 0, 0, 0, 0))) & 0x1FFFFFFFF)
    h[156:157] = b"0"
    h[257:263] = b"ustar\0"
    h[263:265] = b"00"
    h[265:273] = b"archiver"
    h[297:305] = b"archiver"
    h[329:337] = b"000000 \0"
    h[337:345] = b"000000 \0"
    h[148:156] = b"        "
    h[148:156] = b"%06o\0 " % sum(h)
    return bytes(h)


def archive(entries):
    out = bytearray()
    for name, data in entries:
        out += header(name, len(data)) + data + b"\0" * ((512 - len(data) % 512) % 512)
    return bytes(out + b"\0" * 1024)


# The build's default package key seed (CMake cache variable PARLUNE_PACKAGE_KEY_SEED).
DEFAULT_SEED = 0x7A3C5E91
MASK = 0xFFFFFFFF


def rotl(x, r):
    return ((x << r) | (x >> (32 - r))) & MASK


def murmur3_32(data, seed):
    """MurmurHash3, x86 32-bit variant."""
    c1, c2 = 0xCC9E2D51, 0x1B873593
    h = seed & MASK
    blocks = len(data) // 4
    for i in range(blocks):
        k = struct.unpack_from("<I", data, 4 * i)[0]
        h ^= (rotl((k * c1) & MASK, 15) * c2) & MASK
        h = (rotl(h, 13) * 5 + 0xE6546B64) & MASK
    tail = data[4 * blocks:]
    k = 0
    for i in reversed(range(len(tail))):
        k = (k << 8) | tail[i]
    if tail:
        h ^= (rotl((k * c1) & MASK, 15) * c2) & MASK
    h ^= len(data)
    h ^= h >> 16
    h = (h * 0x85EBCA6B) & MASK
    h ^= h >> 13
    h = (h * 0xC2B2AE35) & MASK
    return h ^ (h >> 16)


def scrambled(data, key):
    """A format-3 model file: 32-bit words XORed with a running key; the last 1 to 4 bytes plain."""
    out = bytearray(data)
    h = key
    offset = 0
    while offset + 4 < len(data):
        plain = struct.unpack_from("<I", data, offset)[0]
        struct.pack_into("<I", out, offset, plain ^ h)
        h = plain ^ rotl(h, 1)
        offset += 4
    return bytes(out)


def identity_model(seed, json, changed_json=None):
    """A format-3 package with a one-mixture identity model at 16000 Hz (order 24), scrambled with
    the seed; changed_json replaces the description after scrambling."""
    order = 24
    gmm = struct.pack("<%dd" % (1 + 10 * order), 1.0, *([0.0] * 4 * order + [1.0] * 2 * order + [0.0] * 2 * order
                                                      + [1.0] * 2 * order))
    gv = struct.pack("<%dd" % (2 * order), *([1.0] * order + [0.0] * order))
    entries = [("model.json", changed_json or json), ("dyn.win", struct.pack("<3d", -0.5, 0, 0.5))]
    for ext, data in ((".gmm", gmm), (".intragmm", gmm), (".diffgmm", gmm), (".gvpf", gv)):
        entries.append(("16000" + ext, scrambled(data, murmur3_32(json + ext.encode(), seed))))
    return archive(entries)


def description(**extra):
    d = {"version": 2, "formatVersion": 3, "pitch": 1.1, "volume": 0.9, "title": "Seed", "target": "T",
         "narrator": "N", "targetIdentifier": "seed-t", "narratorIdentifier": "seed-n",
         "ja": {"title": "種"}, "zh-TW": {"title": "種子"}}
    d.update(extra)
    return json.dumps(d, ensure_ascii=False).encode("utf-8")


def rate_files(rate, size=24):
    return [("%d%s" % (rate, ext), bytes(range(size % 256)) * (size // 256) + bytes(size % 256))
            for ext in (".gmm", ".intragmm", ".diffgmm", ".gvpf")]


SEEDS = {
    "full.ppc": archive([("model.json", description()), ("dyn.win", struct.pack("<3d", -0.5, 0, 0.5))]
                        + rate_files(16000) + rate_files(44100, 40) + [("img256.png", b"\x89PNG" * 4),
                                                                       ("img512.png", b"\x89PNG" * 8)]),
    "minimal.ppc": archive([("model.json", b"{}")]),
    "companions.ppc": archive([("._model.json", b"x"), ("model.json", description(formatVersion=2)),
                               ("notes.txt", b"n"), ("empty", b""), ("dir/dyn.win", b"w" * 512),
                               ("dyn.win", b"v" * 513)]),
    "localised.ppc": archive([("model.json", description(zh={"title": "z", "target": ""}, en={"title": "e"}))]
                             + rate_files(48000, 8)),
    # Objects nested far deeper than a description may be (refused before parsing).
    "deep.ppc": archive([("model.json", b'{"a":' * 3000 + b"1" + b"}" * 3000)]),
    # Model files that read right with the build's seed, with another seed, and after the
    # description changed by one letter.
    "keyed.ppc": identity_model(DEFAULT_SEED, description()),
    "wrong-key.ppc": identity_model(0, description()),
    "changed.ppc": identity_model(DEFAULT_SEED, description(), description().replace(b"Seed", b"Seee")),
    "empty.ppc": b"",
    "markers.ppc": b"\0" * 1024,
}


def padded(text):
    data = text + b"\0"
    return data + b"\0" * ((4 - len(data) % 4) % 4)


def osc(address, tags=None, arguments=b""):
    return padded(address) + (padded(b"," + tags) + arguments if tags is not None else b"")


OSC_SEEDS = {
    "voice3.osc": osc(b"/VOICE3"),
    "muteon-int.osc": osc(b"/MUTEON", b"i", struct.pack(">i", 1)),
    "every-kind.osc": osc(b"/VOICE1", b"ifsbhdTF[i]", struct.pack(">if", 7, 0.5) + padded(b"hello")
                          + struct.pack(">i", 3) + b"abc\0" + struct.pack(">qd", 1, 2.0) + struct.pack(">i", 4)),
    "utf8.osc": osc("/\u58f0/\U0001f3a4".encode("utf-8")),
    "bundle.osc": padded(b"#bundle") + b"\0" * 8 + struct.pack(">i", 8) + osc(b"/VOICE1"),
}

XML_SEEDS = {
    "section.xml": b'<?xml version="1.0" encoding="UTF-8"?>\n\n<OSCSETUP PortNumber="53800" BindAddress="127.0.0.1"/>\n',
    "metadata.xml": b'<PUPACKMETADATA>\n  <PUPACK Identifier="a&amp;b" Order="0"/>\n  <PUPACK Identifier="c"/>\n'
                    b"</PUPACKMETADATA>\n",
    "tracker.xml": b"<versions><app><name>x</name><notes xml:lang=\"en\" info_uri=\"https://e\"><![CDATA[<b>]]>"
                   b"<!-- c --></notes></app></versions>",
    "doctype.xml": b'<!DOCTYPE a [<!ENTITY e "<b/>">]><a>&e;</a>',
    "deep.xml": b"<a>" * 200 + b"</a>" * 200,
}


def picture(options, depth=8, width=11, height=7):
    """A small pattern with changing colours and alpha, written by convert with its options; the
    last option names the output file."""
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            for v in (x * 23, y * 37, x * y * 5, 255 if (x + y) % 3 else x * 40):
                pixels += bytes([v % 256]) if depth == 8 else struct.pack(">H", (v * 257 + x) % 65536)
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "in.rgba"), "wb") as f:
            f.write(pixels)
        prefix, _, name = options[-1].rpartition(":")
        out = os.path.join(folder, name)
        subprocess.run(["convert", "-size", "%dx%d" % (width, height), "-depth", str(depth),
                        "rgba:" + os.path.join(folder, "in.rgba"), "-strip"] + options[:-1]
                       + [(prefix + ":" if prefix else "") + out], check=True)
        with open(out, "rb") as f:
            return f.read()


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def with_chunks_after_header(png, chunks):
    """The PNG with the chunks put in after its header chunk (the signature and IHDR: 33 bytes)."""
    return png[:33] + b"".join(png_chunk(kind, data) for kind, data in chunks) + png[33:]


def with_zeros_after_rows(png, zero_bytes, idat_size):
    """The PNG with its image data recompressed to go on with zeros after its rows, in IDAT chunks
    of idat_size bytes."""
    position, rows, rest = 8, b"", []
    while position < len(png):
        length, kind = struct.unpack(">I4s", png[position:position + 8])
        data = png[position + 8:position + 8 + length]
        if kind == b"IDAT":
            rows += data
        elif kind != b"IEND":
            rest.append((kind, data))
        position += length + 12
    stream = zlib.compress(zlib.decompress(rows) + bytes(zero_bytes), 9)
    idats = [(b"IDAT", stream[at:at + idat_size]) for at in range(0, len(stream), idat_size)]
    return b"\x89PNG\r\n\x1a\n" + b"".join(png_chunk(k, d) for k, d in rest + idats + [(b"IEND", b"")])


def picture_seeds():
    rgb = picture(["-alpha", "off", "PNG24:out.png"])
    text = zlib.compress(b"a" * 65536, 9)
    return {
        # Ancillary chunks a decoder need not read: texts that inflate far beyond their size, a
        # profile, one of no known kind.
        "texts.png": with_chunks_after_header(rgb, [(b"zTXt", b"Comment\0\0" + text),
                                                    (b"iTXt", b"Comment\0\1\0\0\0" + text),
                                                    (b"tEXt", b"Title\0" + b"t" * 40),
                                                    (b"iCCP", b"icc\0\0" + text), (b"prVt", b"x" * 20)]),
        "zeros-after-rows.png": with_zeros_after_rows(rgb, 1 << 20, 256),
        "rgb.png": picture(["-alpha", "off", "PNG24:out.png"]),
        "rgba-interlaced.png": picture(["-interlace", "PNG", "PNG32:out.png"]),
        "rgba-16.png": picture(["PNG64:out.png"], depth=16),
        "palette-trns.png": picture(["PNG8:out.png"]),
        "grey-alpha.png": picture(["-colorspace", "gray", "-define", "png:color-type=4", "out.png"]),
        "grey-2.png": picture(["-alpha", "off", "-colorspace", "gray", "-define", "png:color-type=0",
                                "-define", "png:bit-depth=2", "out.png"]),
        "baseline.jpg": picture(["-alpha", "off", "-quality", "80", "out.jpg"], width=19, height=13),
        "progressive.jpg": picture(["-alpha", "off", "-interlace", "JPEG", "out.jpg"], width=19, height=13),
        "grey.jpg": picture(["-alpha", "off", "-colorspace", "gray", "out.jpg"]),
        "cmyk.jpg": picture(["-alpha", "off", "-colorspace", "CMYK", "out.jpg"]),
    }


def write_seeds(target, seeds):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def main():
    for target in ("fuzz_tar", "fuzz_package"):
        write_seeds(target, SEEDS)
    write_seeds("fuzz_osc", OSC_SEEDS)
    write_seeds("fuzz_xml_nesting", XML_SEEDS)
    write_seeds("fuzz_picture", picture_seeds())
    return 0


if __name__ == "__main__":
    sys.exit(main())
