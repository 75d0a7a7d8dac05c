#!/usr/bin/python3
"""Checks the application manifest embedded in tellbox.exe.

Windows refuses to start a program whose manifest it cannot parse ("side-by-side
configuration is incorrect"), and Windows XP also refuses elements it does not know in
the manifest's own namespace, while Wine ignores a broken manifest. So this reads the
RT_MANIFEST resource 1 out of the exe and checks it as Windows would read it: one line
of UTF-8 XML, the built manifest file's exact bytes, and exactly these elements (the
identity's version from PROJECT-VERSION, 1.03 as 1.3.0.0), each in the
namespace that Microsoft's manifest documentation gives it, with these attributes and
values, and nothing else (an element that may repeat, such as supportedOS, exactly as
often as listed, in this order).

    check-manifest.py TELLBOX.EXE MANIFEST PROJECT-VERSION
"""

import subprocess
import sys
import xml.etree.ElementTree as ElementTree

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"  # the manifest's own; XP knows only these
ASM_V2 = "urn:schemas-microsoft-com:asm.v2"  # trustInfo in the form XP skips
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"  # application: Vista and later; XP skips it
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"  # Windows 7 on; XP, Vista skip it
SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
SETTINGS_2019 = "http://schemas.microsoft.com/SMI/2019/WindowsSettings"

COMMON_CONTROLS = {"type": "win32", "name": "Microsoft.Windows.Common-Controls",
                   "version": "6.0.0.0", "publicKeyToken": "6595b64144ccf1df",
                   "processorArchitecture": "*", "language": "*"}

# The Windows versions the program declares it supports, as Microsoft's "Targeting your
# application for Windows" lists their identifiers.
SUPPORTED_OS = [
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  # Vista
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # 10 and 11
]


def expected_elements(version):
    """Every element, by its path of (namespace, name), with its attributes and text (a
    list of them where the element repeats)."""
    major, minor = version.split(".")
    identity = {"type": "win32", "name": "Tellbox", "version": f"{int(major)}.{int(minor)}.0.0"}
    application = [(ASM_V3, "application"), (ASM_V3, "windowsSettings")]
    compatibility = [(COMPATIBILITY, "compatibility"), (COMPATIBILITY, "application")]
    trust = [(ASM_V2, "trustInfo"), (ASM_V2, "security"), (ASM_V2, "requestedPrivileges")]
    return {
        ((ASM_V1, "assembly"),): ({"manifestVersion": "1.0"}, ""),
        ((ASM_V1, "assembly"), (ASM_V1, "assemblyIdentity")): (identity, ""),
        ((ASM_V1, "assembly"), *compatibility[:1]): ({}, ""),
        ((ASM_V1, "assembly"), *compatibility): ({}, ""),
        ((ASM_V1, "assembly"), *compatibility, (COMPATIBILITY, "supportedOS")):
            [({"Id": guid}, "") for guid in SUPPORTED_OS],
        ((ASM_V1, "assembly"), (ASM_V1, "dependency")): ({}, ""),
        ((ASM_V1, "assembly"), (ASM_V1, "dependency"), (ASM_V1, "dependentAssembly")): ({}, ""),
        ((ASM_V1, "assembly"), (ASM_V1, "dependency"), (ASM_V1, "dependentAssembly"),
         (ASM_V1, "assemblyIdentity")): (COMMON_CONTROLS, ""),
        ((ASM_V1, "assembly"), *application[:1]): ({}, ""),
        ((ASM_V1, "assembly"), *application): ({}, ""),
        ((ASM_V1, "assembly"), *application, (SETTINGS_2019, "activeCodePage")): ({}, "UTF-8"),
        ((ASM_V1, "assembly"), *application, (SETTINGS_2005, "dpiAware")): ({}, "true/pm"),
        ((ASM_V1, "assembly"), *application, (SETTINGS_2016, "dpiAwareness")):
            ({}, "PerMonitorV2, PerMonitor"),
        ((ASM_V1, "assembly"), *trust[:1]): ({}, ""),
        ((ASM_V1, "assembly"), *trust[:2]): ({}, ""),
        ((ASM_V1, "assembly"), *trust): ({}, ""),
        ((ASM_V1, "assembly"), *trust, (ASM_V2, "requestedExecutionLevel")):
            ({"level": "asInvoker"}, ""),
    }


def qualified(tag):
    namespace, name = tag[1:].split("}")
    return namespace, name


def found_elements(root):
    """Every element found, by its path, as a list of attributes and text in document order."""
    found = {}

    def visit(element, path):
        path = path + (qualified(element.tag),)
        found.setdefault(path, []).append((dict(element.attrib), (element.text or "").strip()))
        for child in element:
            visit(child, path)

    visit(root, ())
    return found


def as_list(expected):
    return expected if isinstance(expected, list) else [expected]


def failures_of(manifest, source, version):
    if manifest != source:
        return ["the embedded manifest is not the built tellbox.manifest's bytes"]
    text = manifest.decode("utf-8")
    failures = []
    if "\n" in text.rstrip("\n") or "\r" in text:
        failures.append("the manifest is more than one line")
    if text.startswith("<?xml") and 'encoding="UTF-8"' not in text.split("?>")[0]:
        failures.append("the XML declaration names another encoding than UTF-8")
    try:
        root = ElementTree.fromstring(manifest)
    except ElementTree.ParseError as error:
        return failures + [f"not well-formed XML: {error}"]
    if root[0].tag != f"{{{ASM_V1}}}assemblyIdentity":
        failures.append("the first element in assembly is not its assemblyIdentity")
    found, expected = found_elements(root), expected_elements(version)
    for path in sorted(set(found) | set(expected)):
        where = "/".join(f"{{{namespace}}}{name}" for namespace, name in path)
        if path not in found:
            failures.append(f"missing: {where}")
        elif path not in expected:
            failures.append(f"unexpected: {where}")
        elif found[path] != as_list(expected[path]):
            failures.append(f"{where}: {found[path]}, expected {as_list(expected[path])}")
    return failures


def main():
    exe, source_path, version = sys.argv[1:]
    manifest = subprocess.run(["wrestool", "-x", "--raw", "--type=24", "--name=1", exe],
                              check=True, capture_output=True).stdout
    with open(source_path, "rb") as source:
        failures = failures_of(manifest, source.read(), version)
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        print(manifest.decode("utf-8", "replace"))
        return 1
    print(f"ok: the manifest ({len(manifest)} bytes) holds exactly the expected elements")
    return 0


if __name__ == "__main__":
    sys.exit(main())
