"""Chinese prose from the man pages of Debian's manpages-zh package (zh_CN: Simplified,
zh_TW: Traditional), shared by the frequency-table generator and the detection benchmark.

One file in four (by a checksum of its name) is held out: the tables are built from the
others, the benchmark takes its texts from the held-out ones only.
"""

import glob
import gzip
import os
import re
import zlib

MAN_ROOT = "/usr/share/man"
VARIANTS = {"simplified": "zh_CN", "traditional": "zh_TW"}

_ESCAPES = re.compile(r"\\(f(\[[^\]]*\]|\(..|.)|s[-+]?\d+|\(..|\*(\(..|.)|[-&e\\|^~0 ]|.)")
_CJK = re.compile(r"[\u3400-\u9fff]")


def held_out(path):
    return zlib.crc32(os.path.basename(path).encode()) % 4 == 0


def man_pages(variant, held):
    """The man page files of a variant ("simplified" or "traditional"), sorted; the
    held-out ones when `held`, the others when not."""
    pattern = os.path.join(MAN_ROOT, VARIANTS[variant], "man*", "*.gz")
    return [p for p in sorted(glob.glob(pattern)) if held_out(p) == held]


def prose_lines(path, chinese_only=True):
    """The text lines of a man page that hold Chinese (or, when not `chinese_only`, any
    character beyond ASCII: the rules of tables too), with the markup taken out."""
    with gzip.open(path, "rb") as f:
        raw = f.read().decode("utf-8", errors="replace")
    lines = []
    for line in raw.splitlines():
        if line.startswith((".", "'")):
            # A request; the text of the font macros (.B text, .I text) is prose too.
            m = re.match(r"\.(B|I|BI|BR|IR|RB|RI|IB|SH|SS|TP|IP)\s+(.*)", line)
            if not m:
                continue
            line = m.group(2).replace('"', "")
        line = _ESCAPES.sub("", line).strip()
        if "\ufffd" in line:
            continue
        if not (_CJK.search(line) if chinese_only else re.search(r"[^\x00-\x7f]", line)):
            continue
        lines.append(line)
    return lines


def prose(variant, held, chinese_only=True):
    """All prose lines of a variant's (held-out or training) pages."""
    out = []
    for path in man_pages(variant, held):
        out.extend(prose_lines(path, chinese_only))
    return out
