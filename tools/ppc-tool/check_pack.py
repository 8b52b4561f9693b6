#!/usr/bin/env python3
"""Checks a package packed from a folder: the same entries, model files scrambled except their
last word, every other file stored as it is."""
import os
import sys
import tarfile


def main(package, folder):
    names = sorted(n for n in os.listdir(folder) if not n.startswith("."))
    with tarfile.open(package) as archive:
        members = archive.getmembers()
        stored = {m.name: archive.extractfile(m).read() for m in members}
    if members[0].name != "model.json" or sorted(stored) != names:
        print("entries differ:", [m.name for m in members], names)
        return 1
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            plain = f.read()
        data = stored[name]
        if os.path.splitext(name)[1] in (".gmm", ".intragmm", ".diffgmm", ".gvpf"):
            cut = (len(plain) - 1) // 4 * 4 if len(plain) > 4 else 0
            if len(data) != len(plain) or data[cut:] != plain[cut:] or data[:4] == plain[:4]:
                print("not scrambled as expected:", name)
                return 1
        elif data != plain:
            print("changed:", name)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
