#!/usr/bin/env bash
# Checks what tellbox.exe is made of: check-pe.sh OBJDUMP TELLBOX.EXE MANIFEST
# PE32 for the GUI subsystem with ASLR and NX, marked for Windows 4.0 (so that Windows 95
# and NT 4 load it), imports from KERNEL32 and USER32 only (no C runtime), and no
# resource besides the nine icons, the icon group "A" and the manifest (its contents are
# check-manifest.py's).
set -euo pipefail
objdump=$1 exe=$2 manifest=$3
status=0

expect() { # expect WHAT EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        printf 'FAIL: %s\n  expected:\n%s\n  actual:\n%s\n' "$1" "$2" "$3"
        status=1
    fi
}

headers=$("$objdump" -p "$exe")
expect "PE32" "Magic			010b	(PE32)" "$(grep '^Magic' <<<"$headers")"
expect "GUI subsystem" "Subsystem		00000002	(Windows GUI)" "$(grep '^Subsystem' <<<"$headers")"
characteristics=$(awk '/^DllCharacteristics/ { print $2 }' <<<"$headers")
expect "DYNAMIC_BASE and NX_COMPAT" 0x140 "$(printf '0x%x' $((0x$characteristics & 0x140)))"
expect "OS and subsystem version 4.0" "MajorOSystemVersion	4
MinorOSystemVersion	0
MajorSubsystemVersion	4
MinorSubsystemVersion	0" "$(grep -E '^M(aj|in)or(OS|Subsystem)' <<<"$headers")"
expect "no link timestamp" "Time/Date		Thu Jan  1 00:00:00 1970" "$(grep '^Time/Date' <<<"$headers")"

imports=$(awk '/DLL Name:/ { dll = $3 } /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z]+$/ && dll { print dll, $3 }' <<<"$headers")
expect "imports" "KERNEL32.dll ExitProcess
KERNEL32.dll GetCommandLineA
KERNEL32.dll GetProcessHeap
KERNEL32.dll HeapAlloc
USER32.dll MessageBoxA" "$imports"

resources=$(wrestool -l "$exe" | sed -E 's/ offset=0x[0-9a-f]*//; s/\[offset=0x[0-9a-f]* /[/')
expect "resources" "--type=3 --name=1 --language=1033 [type=icon size=304]
--type=3 --name=2 --language=1033 [type=icon size=744]
--type=3 --name=3 --language=1033 [type=icon size=296]
--type=3 --name=4 --language=1033 [type=icon size=3752]
--type=3 --name=5 --language=1033 [type=icon size=2216]
--type=3 --name=6 --language=1033 [type=icon size=1384]
--type=3 --name=7 --language=1033 [type=icon size=9640]
--type=3 --name=8 --language=1033 [type=icon size=4264]
--type=3 --name=9 --language=1033 [type=icon size=1128]
--type=14 --name='A' --language=1033 [type=group_icon size=132]
--type=24 --name=1 --language=1033 [size=$(stat -c %s "$manifest")]" "$resources"

echo "tellbox.exe: $(stat -c %s "$exe") bytes"
exit "$status"
