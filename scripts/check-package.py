#!/usr/bin/python3
"""Checks a 32-bit Windows release package (the product):

    check-package.py ZIP VERSION CONTACT EPOCH

- the files the zip must hold, under one folder vantoki-VERSION-win32/, and
  their encodings: vantoki.dat in Shift_JIS with CR LF and the default
  count, README.txt in UTF-8 with a byte-order mark and CR LF, Japanese
  first;
- the sample page, byte for byte examples/sample-news.html;
- what README.txt tells, in both languages: the news-start marker, how to
  try the host on the sample page, that the host fetches URLs and polls,
  a Task Scheduler recipe (schtasks) for the feed, every exit status of
  host/exit_status.h, what the code page means for names; and Japanese
  prose without spaces between Japanese and Latin letters or digits;
- vantoki.dll: a 32-bit x86 DLL of at most 32 KiB, exporting execute,
  getversion, load and unload with ordinals 1 to 4, importing only
  KERNEL32.dll and msvcrt.dll, without debug sections;
- both programs' version resources, and their PE time stamps: EPOCH, the
  commit's time.
Prints what it checked; exits 1 with a line per failure.
"""
import io
import os
import re
import sys
import zipfile

import pefile

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def version_strings(pe):
    strings = {}
    for info in getattr(pe, "FileInfo", None) or []:
        for entry in info:
            if entry.Key == b"StringFileInfo":
                for table in entry.StringTable:
                    for key, value in table.entries.items():
                        strings[key.decode()] = value.decode()
    return strings


def check_version_resource(pe, name, version, contact, description):
    strings = version_strings(pe)
    expected = {
        "FileVersion": version,
        "ProductVersion": version,
        "ProductName": "vantoki",
        "OriginalFilename": name,
        "InternalName": name.rsplit(".", 1)[0],
        "FileDescription": description,
    }
    for key, value in expected.items():
        check(strings.get(key) == value,
              "%s: %s is %r, not %r" % (name, key, strings.get(key), value))
    check("MIT" in strings.get("LegalCopyright", ""),
          "%s: LegalCopyright names no licence" % name)
    check(contact in strings.get("Comments", ""),
          "%s: Comments lack the contact address" % name)
    fixed = pe.VS_FIXEDFILEINFO[0]
    numbers = [int(n) for n in version.split(".")]
    check((fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
           fixed.FileVersionLS >> 16) == tuple(numbers),
          "%s: the numeric file version differs" % name)


def exit_statuses():
    """The statuses of host/exit_status.h, the one list of them."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    with open(os.path.join(source, "host", "exit_status.h"),
              encoding="utf-8") as f:
        return re.findall(r"^\s+k\w+ = (\d+),", f.read(), re.M)


def check_readme_text(words):
    japanese, _, english = words.partition("-" * 72)
    check(english != "", "README.txt has no English part after the rule")
    for name, part in (("Japanese", japanese), ("English", english)):
        check("<!-- ニュースここから -->" in part,
              "README.txt (%s) does not name the news-start marker" % name)
        check("https://" in part and "--every" in part,
              "README.txt (%s) does not show URLs and polling" % name)
        check("vantoki-host.exe sample-news.html" in part,
              "README.txt (%s) does not show the sample page" % name)
        check(re.search(r"schtasks /create .*/sc minute /mo 15 .*--atom "
                        r".*--state .*--output ", part) is not None,
              "README.txt (%s) has no Task Scheduler recipe" % name)
        listed = re.findall(r"^  (\d+) +\S", part, re.M)
        check(listed == exit_statuses(),
              "README.txt (%s) lists the exit statuses %s, not %s" % (
                  name, listed, exit_statuses()))
    check("コードページ" in japanese and "code page" in english,
          "README.txt does not say that names must fit the code page")
    # Prose, not the indented listings and commands: no space between a
    # Japanese character and a Latin letter or digit ("64 ビット 版").
    prose = [line for line in japanese.splitlines()
             if not line.startswith("  ")]
    mixed = [line for line in prose if re.search(
        r"[\u3000-\u9fff\uff00-\uffef] [0-9A-Za-z]|"
        r"[0-9A-Za-z] [\u3000-\u9fff\uff00-\uffef]", line)]
    check(mixed == [], "README.txt's Japanese spaces out Latin letters: %s"
          % mixed)


def main():
    path, version, contact, epoch = sys.argv[1:5]
    top = "vantoki-%s-win32/" % version
    with zipfile.ZipFile(path) as package:
        names = package.namelist()
        expected = [top] + [top + n for n in (
            "LICENSE.txt", "README.txt", "sample-news.html", "vantoki-host.exe",
            "vantoki.dat", "vantoki.dll")]
        check(names == expected, "the zip holds %s" % names)
        files = {n[len(top):]: package.read(n) for n in names if n != top}

    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    with open(os.path.join(source, "examples", "sample-news.html"),
              "rb") as f:
        check(files.get("sample-news.html") == f.read(),
              "sample-news.html is not the sample page")
    settings = files.get("vantoki.dat", b"")
    check(b"\n" not in settings.replace(b"\r\n", b""),
          "vantoki.dat has line ends other than CR LF")
    text = settings.decode("cp932", errors="replace")
    check("\ufffd" not in text, "vantoki.dat is not Shift_JIS")
    check("見出し" in text, "vantoki.dat has no Japanese comment")
    check("headlines=8\r\n" in text,
          "vantoki.dat does not set the default count")
    readme = files.get("README.txt", b"")
    check(readme.startswith(b"\xef\xbb\xbf"), "README.txt has no byte-order mark")
    check(b"\n" not in readme.replace(b"\r\n", b""),
          "README.txt has line ends other than CR LF")
    words = readme.decode("utf-8", errors="replace")
    check(words.find("インストール") < words.find("Installing"),
          "README.txt is not Japanese first, then English")
    check(version in words and contact in words,
          "README.txt lacks the version or the contact address")
    check_readme_text(words)
    check(b"MIT License" in files.get("LICENSE.txt", b""),
          "LICENSE.txt is not the MIT licence")

    dll = files.get("vantoki.dll", b"")
    check(0 < len(dll) <= 32 * 1024, "vantoki.dll is %d bytes" % len(dll))
    pe = pefile.PE(data=dll)
    check(pe.FILE_HEADER.Machine == 0x14C, "vantoki.dll is not 32-bit x86")
    check(pe.FILE_HEADER.Characteristics & 0x2000, "vantoki.dll is no DLL")
    exports = [(e.ordinal, e.name.decode()) for e in
               pe.DIRECTORY_ENTRY_EXPORT.symbols]
    check(exports == [(1, "execute"), (2, "getversion"), (3, "load"),
                      (4, "unload")], "vantoki.dll exports %s" % exports)
    imports = sorted(i.dll.decode().lower() for i in pe.DIRECTORY_ENTRY_IMPORT)
    check(imports == ["kernel32.dll", "msvcrt.dll"],
          "vantoki.dll imports %s" % imports)
    sections = [s.Name.rstrip(b"\0").decode() for s in pe.sections]
    check(not [s for s in sections if s.startswith(".debug")],
          "vantoki.dll has debug sections: %s" % sections)
    check(pe.FILE_HEADER.TimeDateStamp == int(epoch),
          "vantoki.dll's time stamp is not the commit's")
    check_version_resource(pe, "vantoki.dll", version, contact,
                           "vantoki headline plug-in")

    exe = pefile.PE(data=files.get("vantoki-host.exe", b""))
    check(exe.FILE_HEADER.Machine == 0x14C,
          "vantoki-host.exe is not 32-bit x86")
    check(exe.FILE_HEADER.TimeDateStamp == int(epoch),
          "vantoki-host.exe's time stamp is not the commit's")
    check_version_resource(exe, "vantoki-host.exe", version, contact,
                           "vantoki command-line host")

    for failure in failures:
        print("FAILED: " + failure)
    print("%s: vantoki.dll %d bytes, exports %s, imports %s, sections %s" % (
        path, len(dll), " ".join(n for _, n in exports), " ".join(imports),
        " ".join(sections)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
