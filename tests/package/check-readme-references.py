#!/usr/bin/python3
"""Checks that the release zip's README.md stands alone: nothing in it points to a part
that the zip does not hold.

    check-readme-references.py ZIP_README UNPACKED_ZIP SOURCE_README

- every link to a heading (#anchor) names a heading of the zip's README;
- every other relative link names a file in the unpacked zip;
- no "see X", "(see X)", "X section" or "section X" names a heading that the zip's README
  lacks, nor a heading of the source README that was left out of it;
- "see" followed by a name in capitals names one of the zip README's headings;
- no link of the source README to a heading left out stays in it as plain text (as
  "...: signing)" would stay of "...: [signing](#signing-a-release))").

Prints each dangling reference with its line and exits 1 if there is any.
"""

import os
import re
import sys

LINK = re.compile(r"\[([^\]]+)\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#+\s+(.*?)\s*$")
# "see" and the words after it, up to what ends a reference.
SEE = re.compile(r"\bsee\s+([A-Z][^.;:,()\n]*)")
SECTION = re.compile(r"(?:\bsection\s+\"?([A-Z][^\".;:,()\n]*)|\"?([A-Z][\w ,'-]*?)\"?\s+section\b)")


def anchor(heading):
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def headings(lines):
    return [match.group(1) for match in map(HEADING.match, lines) if match]


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def dangling(zip_text, unpacked, source_lines):
    lines = zip_text.split("\n")
    kept = headings(lines)
    kept_lower = [name.lower() for name in kept]
    anchors = {anchor(name) for name in kept}
    left_out = [name for name in headings(source_lines) if name.lower() not in kept_lower]
    found = []

    for match in LINK.finditer(zip_text):
        target = match.group(2)
        where = line_of(zip_text, match.start())
        if target.startswith("#"):
            if target[1:] not in anchors:
                found.append(f"line {where}: link to #{target[1:]}, a heading it does not hold")
        elif not re.match(r"[a-z]+:", target) and not os.path.isfile(os.path.join(unpacked, target)):
            found.append(f"line {where}: link to {target}, a file the zip does not hold")

    # References written out: with links reduced to their text, line breaks as blanks.
    flat = LINK.sub(lambda match: match.group(1), zip_text).replace("\n", " ")
    for name in left_out:
        for form in (rf"\bsee\s+(?:the\s+)?\"?{re.escape(name)}\b", rf"\b{re.escape(name)}\"?\s+section\b",
                     rf"\bsection\s+\"?{re.escape(name)}\b"):
            for match in re.finditer(form, flat, re.IGNORECASE):
                found.append(f"{match.group(0)!r}: {name!r} is a heading of the source README "
                             "that the zip's README leaves out")
    for match in SEE.finditer(flat):
        named = match.group(1).strip()
        if not any(named.lower().startswith(name) for name in kept_lower):
            found.append(f"'see {named}': names no heading of the zip's README")
    for match in SECTION.finditer(flat):
        named = (match.group(1) or match.group(2)).strip()
        if named.lower() not in kept_lower:
            found.append(f"{match.group(0)!r}: names no heading of the zip's README")
    # Links of the source to headings left out, each with the words before it.
    source_text = " ".join(source_lines)
    squeezed = re.sub(r"\s+", " ", flat)
    for match in LINK.finditer(source_text):
        target = match.group(2)
        if target.startswith("#") and target[1:] not in anchors:
            before = re.sub(r"\s+", " ", source_text[max(0, match.start() - 40):match.start()])
            before = LINK.sub(lambda link: link.group(1), before).split("](")[-1]
            if (before + match.group(1)) in squeezed:
                found.append(f"{before + match.group(1)!r}: the text of a link to #{target[1:]}, "
                             "a heading it does not hold")
    return found


def main():
    zip_readme, unpacked, source = sys.argv[1:]
    with open(zip_readme, encoding="utf-8") as text:
        zip_text = text.read().replace("\r\n", "\n")
    with open(source, encoding="utf-8") as text:
        source_lines = text.read().splitlines()
    found = dangling(zip_text, unpacked, source_lines)
    for reference in found:
        print(f"FAIL: {zip_readme}: {reference}", file=sys.stderr)
    if found:
        return 1
    print(f"ok: {zip_readme} refers only to its own headings and files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
