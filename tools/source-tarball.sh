#!/usr/bin/env bash
# Writes the source release tellbox-VERSION.tar.gz (VERSION from project() in
# CMakeLists.txt), every file under tellbox-VERSION/, the same bytes wherever and
# whenever it is made from the same sources:
#
#   tools/source-tarball.sh COMMIT OUT_DIR    the files of COMMIT (a tag: tools/release.sh)
#                                             by git archive, each with the commit's time
#   tools/source-tarball.sh --tree OUT_DIR    the checkout as it is, tracked and untracked
#                                             files but those git ignores (all files but
#                                             build/ where there is no git), each with the
#                                             time of debian/changelog's newest entry:
#                                             what the package tests build
#
# The tar stream is gzipped with gzip -9n (no name, no time in its header). Prints the
# tarball's path.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 COMMIT|--tree OUT_DIR" >&2; exit 2; }
source=$(cd "$(dirname "$0")/.." && pwd)
what=$1 out=$2
cd "$source"

if [ "$what" = --tree ]; then
    version=$(sed -n 's/^project(Tellbox VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)
else
    version=$(git show "$what:CMakeLists.txt" | sed -n 's/^project(Tellbox VERSION \([^ ]*\) .*/\1/p')
fi
[ -n "$version" ] || { echo "$0: no version in project() of CMakeLists.txt" >&2; exit 1; }
name=tellbox-$version
mkdir -p "$out"
tarball=$(cd "$out" && pwd)/$name.tar.gz

if [ "$what" != --tree ]; then
    git archive --format=tar --prefix="$name/" "$what" | gzip -9n >"$tarball"
    echo "$tarball"
    exit
fi

# The tree's files and folders in a fixed order, with fixed owners, modes (the umask's part taken
# out: what git itself keeps, a program or a plain file) and time.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    files=$(git ls-files -z --cached --others --exclude-standard | tr '\0' '\n' |
        while IFS= read -r f; do [ -f "$f" ] && [ ! -L "$f" ] && echo "$f"; done)
else
    files=$(find . -path ./build -prune -o -path ./obj-\* -prune -o -type f -printf '%P\n')
fi
changelog_date=$(sed -n 's/^ -- .*>  //p' debian/changelog | head -n 1)
# Each file's folders too, as git archive gives them, so that unpacking gives them
# their modes here rather than the umask's.
folders=$(sed -n 's,/[^/]*$,,p' <<<"$files" | awk -F/ '{ p = $1; print p; for (i = 2; i <= NF; i++) { p = p "/" $i; print p } }')
LC_ALL=C sort -u <<<"$files"$'\n'"$folders" | tar -c --no-recursion --verbatim-files-from -T - \
    --transform="s,^,$name/," --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
    --mode='u=rwX,go=rX' --mtime="$changelog_date" | gzip -9n >"$tarball"
echo "$tarball"
