#!/usr/bin/env bash
# Writes the seed inputs of the image file targets into fuzz/corpus/ from the image tests' own
# fixtures (app/images/tests/pillow_oracle.py, which needs Python's Pillow): every file kind for
# image_file, the BMP files for image_bmp. Run from anywhere.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$top/app/images/tests/pillow_oracle.py" make "$work"
mkdir -p "$top/fuzz/corpus/image_file" "$top/fuzz/corpus/image_bmp"
for file in "$work"/*; do
  [[ $file == *.rgb ]] && continue
  cp "$file" "$top/fuzz/corpus/image_file/"
  [[ $file == *.bmp ]] && cp "$file" "$top/fuzz/corpus/image_bmp/"
done
