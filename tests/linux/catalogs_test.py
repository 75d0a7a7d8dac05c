#!/usr/bin/python3
"""The Linux program's catalogs (po/): the committed template is what xgettext makes of
the sources' marked words now, and each language's catalog is complete and sound.

template: po/tellbox.pot is the build's fresh one but for its creation date.
LANGUAGE: msgfmt --check passes, every word of the template is translated (msgcmp, no
fuzzy entries), no entry is left over; in French, no plain blank before : ; ! ? (a
narrow no-break space goes there) and no straight apostrophe.

    catalogs_test.py --po PO_FOLDER --list
    catalogs_test.py --po PO_FOLDER --template BUILT_TEMPLATE CASE
"""

import difflib
import os
import re
import subprocess
import sys

from desktop import fail, run_driver


def languages(po):
    with open(os.path.join(po, "LINGUAS"), encoding="utf-8") as linguas:
        return [line.strip() for line in linguas if line.strip() and not line.startswith("#")]


def cases(options):
    return {name: name for name in ["template", *languages(options.po)]}


def without_date(path):
    with open(path, encoding="utf-8") as template:
        return [line for line in template if not line.startswith('"POT-Creation-Date:')]


def translations(path):
    """Every msgstr's text of the catalog, unescaped as far as the checks need."""
    with open(path, encoding="utf-8") as catalog:
        entries = catalog.read().split("\n\n")
    found = []
    for entry in entries:
        match = re.search(r'^msgstr ((?:".*"\n?)+)', entry, re.M)
        if match and not entry.lstrip().startswith('msgid ""'):
            found.append("".join(re.findall(r'"((?:[^"\\]|\\.)*)"', match.group(1))))
    return found


def run(command):
    result = subprocess.run(command, capture_output=True, text=True, timeout=30)
    if result.returncode != 0:
        fail(f"{' '.join(command)} failed: {result.stderr.strip()}")
    return result.stderr


def check_catalog(language, po):
    catalog = os.path.join(po, f"{language}.po")
    template = os.path.join(po, "tellbox.pot")
    statistics = run(["msgfmt", "--check", "--statistics", "-o", os.devnull, catalog])
    if re.search(r"fuzzy|untranslated", statistics):
        fail(f"{language}.po is not complete: {statistics.strip()}")
    run(["msgcmp", catalog, template])  # every word of the template, translated
    with open(catalog, encoding="utf-8") as text:
        if re.search(r"^#~", text.read(), re.M):
            fail(f"{language}.po keeps entries the template no longer has")
    if language == "fr":
        for words in translations(catalog):
            if re.search(r" [:;!?]", words) or "'" in words:
                fail(f"French typography: {words!r}")


def run_case(case, options, scratch):
    if case == "template":
        committed = without_date(os.path.join(options.po, "tellbox.pot"))
        made = without_date(options.template)
        if committed != made:
            fail("po/tellbox.pot is not what the sources mark now (copy the build's "
                 "po/tellbox.pot over it):\n" +
                 "".join(difflib.unified_diff(committed, made, "po/tellbox.pot", "made")))
    else:
        check_catalog(case, options.po)


if __name__ == "__main__":
    sys.exit(run_driver(__doc__, cases, {"template": "the template the build made"}, run_case,
                        before_list={"po": "the po folder"}))
