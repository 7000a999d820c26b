#!/usr/bin/python3
"""Writes the Windows release package, a zip with the same bytes every time.

    make-package.py --source ROOT --build DIR --version V --arch win32|win64
                    --contact ADDRESS --epoch SECONDS --out ZIP

The zip holds one folder, vantoki-V-ARCH/ (so that the 32-bit and the
64-bit package unpack side by side), with vantoki.dll and vantoki-host.exe
from DIR, the sample page examples/sample-news.html as it is (Shift_JIS,
for trying the host), and, made from scripts/release/ and LICENSE:
  vantoki.dat  Shift_JIS with CR LF line ends, as the plug-in reads it;
  README.txt   UTF-8 with a byte-order mark and CR LF line ends;
  LICENSE.txt  CR LF line ends.
Every entry carries the time SECONDS (the commit's, in UTC), fixed
attributes, and a fixed order, so the same inputs give the same bytes.
"""
import argparse
import os
import time
import zipfile

BITS = {"win32": ("32ビット", "32-bit"), "win64": ("64ビット", "64-bit")}


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n")


def main():
    parser = argparse.ArgumentParser()
    for name in ("source", "build", "version", "contact", "out"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--arch", required=True, choices=sorted(BITS))
    parser.add_argument("--epoch", required=True, type=int)
    args = parser.parse_args()

    release = os.path.join(args.source, "scripts", "release")
    with open(os.path.join(release, "README.txt.in"), encoding="utf-8") as f:
        readme = f.read()
    bits, bits_en = BITS[args.arch]
    for key, value in (("@VERSION@", args.version), ("@CONTACT@", args.contact),
                       ("@BITS@", bits), ("@BITS_EN@", bits_en)):
        readme = readme.replace(key, value)
    with open(os.path.join(release, "vantoki.dat"), encoding="utf-8") as f:
        settings = f.read()
    with open(os.path.join(args.source, "LICENSE"), encoding="utf-8") as f:
        licence = f.read()

    with open(os.path.join(args.source, "examples", "sample-news.html"),
              "rb") as f:
        sample = f.read()

    def binary(name):
        with open(os.path.join(args.build, name), "rb") as f:
            return f.read()

    files = {
        "LICENSE.txt": crlf(licence).encode("utf-8"),
        "README.txt": b"\xef\xbb\xbf" + crlf(readme).encode("utf-8"),
        "sample-news.html": sample,
        "vantoki-host.exe": binary("vantoki-host.exe"),
        "vantoki.dat": crlf(settings).encode("cp932"),
        "vantoki.dll": binary("vantoki.dll"),
    }

    stamp = time.gmtime(max(args.epoch, 315532800))[:6]  # zip times: 1980 on
    top = "vantoki-%s-%s/" % (args.version, args.arch)

    def entry(name, mode):
        info = zipfile.ZipInfo(name, date_time=stamp)
        info.create_system = 3  # Unix: the attributes below are honoured
        info.external_attr = mode << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        return info

    temporary = args.out + ".part"
    with zipfile.ZipFile(temporary, "w") as package:
        folder = entry(top, 0o40755)
        folder.external_attr |= 0x10  # the MS-DOS directory flag
        folder.compress_type = zipfile.ZIP_STORED
        package.writestr(folder, b"")
        for name in sorted(files):
            mode = 0o100755 if name.endswith((".exe", ".dll")) else 0o100644
            package.writestr(entry(top + name, mode), files[name],
                             compresslevel=9)
    os.replace(temporary, args.out)


if __name__ == "__main__":
    main()
