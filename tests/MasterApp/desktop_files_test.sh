#!/usr/bin/env bash
# desktop-file-validate accepts the launcher entry; update-mime-database builds the package
# type's glob from the shared-mime-info file.
set -euo pipefail
desktop=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

desktop-file-validate "$desktop/kovixmaster.desktop"
grep -qx 'Exec=kovixmaster %U' "$desktop/kovixmaster.desktop"
grep -qx 'MimeType=application/x-kovixmaster-project;' "$desktop/kovixmaster.desktop"

mkdir "$work/packages"
cp "$desktop/kovixmaster.xml" "$work/packages/"
update-mime-database "$work" >/dev/null 2>&1
grep -qx '50:application/x-kovixmaster-project:\*\.koviproject' "$work/globs2"
echo "desktop entry and package type accepted"
