#!/usr/bin/env bash
# The Debian packages that only the benchmarks use (never linked into the program): the
# peers of the detection benchmarks (uchardet, enca, python3-chardet) and the real Chinese
# texts they take their snippets from, with everything the program and its tests need:
#   - detect-accuracy.py: manpages-zh, fortunes-zh;
#   - detect-real.py: the zh_CN and zh_TW message catalogues of a handful of packages,
#     Debian's Chinese documentation, and (into bench/out/, not committed) the npm package
#     chinese-poetry at a pinned version;
#   - chapter-books.py: the documentation and chinese-poetry again, made into books;
#   - compare-chinese.sh: OpenCC's program (opencc) and the documentation.
#   - tidy-join-quality.py: the documentation and fortunes-zh, beside calibre's unwrapping.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

catalogues=(bash coreutils diffutils dpkg gettext git libglib2.0-data gnupg-l10n libc-l10n make
    tar wget)
docs=(debian-reference-zh-cn debian-reference-zh-tw maint-guide-zh-cn maint-guide-zh-tw
    debian-faq-zh-cn)
node=()
command -v npm >/dev/null 2>&1 || node=(npm)
"$here/../scripts/install-deps.sh" uchardet enca python3-chardet manpages-zh fortunes-zh opencc calibre \
    "${catalogues[@]}" "${docs[@]}" "${node[@]}" libc6-dev

poetry_version=2.0.1
poetry="$here/out/chinese-poetry"
if [[ "$(cat "$poetry/node_modules/chinese-poetry/package.json" 2>/dev/null)" != *"\"version\": \"$poetry_version\""* ]]; then
    npm install --prefix "$poetry" --no-audit --no-fund --no-save "chinese-poetry@$poetry_version"
fi
