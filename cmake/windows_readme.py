#!/usr/bin/python3
"""The README of the Windows release zip, made from the repository's README.md: its
opening (up to the first "## " heading) and the sections a Windows user needs, each
whole with its "### " subsections, after a line that says what this copy is and where
the whole README is (the source tarball released beside the zip). The zip's README
stands alone: a reference to a heading left out ("see [Building](#building)", "(see
[Linux](#linux))", "...: [signing](#signing-a-release)") is dropped with the words that
point to it, and any other link to such a heading becomes plain text. Lines end in
CR LF, which every Notepad shows as lines (Notepad before Windows 10 version 1809 shows
a file of bare LFs as one line).

    windows_readme.py README.md OUT.md VERSION  write the zip's README
    windows_readme.py README.md --pictures      print the pictures it shows (docs/...), one a line
"""

import os
import re
import sys

SECTIONS = ("Syntax", "Using tellbox.exe on Windows", "License")
NOTE = ("This is the Windows part of Tellbox's README. The whole README, with the Linux "
        "program and how to build and sign Tellbox, is in the source tarball "
        "tellbox-{version}.tar.gz, released beside this zip.")
LINK = re.compile(r"\[([^\]]+)\]\(#([^)]+)\)")
# The words that point to a link: " (see LINK)", "; see LINK", ": LINK" before a
# closing parenthesis.
POINTERS = (r"\s+\(see\s+{link}\)", r";\s+see\s+{link}", r":\s+{link}(?=\))")
PICTURE = re.compile(r"\]\((docs/[^)]+\.png)\)")


def anchor(heading):
    """The anchor a Markdown renderer gives a heading: lower case, punctuation dropped,
    blanks as hyphens."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def windows_part(lines, version):
    kept, keeping = [], True
    for line in lines:
        if line.startswith("## "):
            keeping = line[3:].strip() in SECTIONS
        if keeping:
            kept.append(line)
    kept[1:1] = ["", NOTE.format(version=version)]  # after the title
    anchors = {anchor(line.lstrip("#")) for line in kept if line.startswith("#")}

    # Paragraphs are joined, so that a pointer broken over two lines is found; a line
    # left empty by a dropped pointer goes with it.
    text = "\n".join(kept)
    for target in {match.group(2) for match in LINK.finditer(text)} - anchors:
        link = r"\[[^\]]+\]\(#" + re.escape(target) + r"\)"
        for pointer in POINTERS:
            text = re.sub(pointer.format(link=link), "", text)

    def plain(match):
        return match.group(0) if match.group(2) in anchors else match.group(1)

    return LINK.sub(plain, text).split("\n")


def main():
    source, out, version = (sys.argv[1:] + [""])[:3]
    with open(source, encoding="utf-8") as readme:
        lines = windows_part(readme.read().splitlines(), version)
    if out == "--pictures":
        pictures = sorted({picture for line in lines for picture in PICTURE.findall(line)})
        print("\n".join(pictures))
        return
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with open(out, "w", encoding="utf-8", newline="\r\n") as readme:
        readme.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
