"""What the two detection-accuracy benchmarks share: running a detector over many files in
batches and reading its answers, python3-chardet's answers, and the test for a GB18030
four-byte character."""

import subprocess

import chardet  # python3-chardet


def has_four_byte(data):
    """Whether GB18030 bytes hold a four-byte character (a cut one at the end does not
    count)."""
    i = 0
    while i < len(data):
        b = data[i]
        if b < 0x81 or b == 0xFF:
            i += 1
        elif i + 3 < len(data) and 0x30 <= data[i + 1] <= 0x39:
            return True
        else:
            i += 2
    return False


def by_file(stdout, batch):
    """Answers printed as "FILE: ENCODING" (uchardet, enca), in the order of `batch`."""
    got = {}
    for line in stdout.splitlines():
        name, _, answer = line.rpartition(": ")
        got[name] = answer.strip().lower()
    return [got.get(f, "?") for f in batch]


def run_batches(command, files, parse):
    """`command` run on the files 200 at a time; `parse(stdout, batch)` gives each answer."""
    out = []
    for i in range(0, len(files), 200):
        batch = files[i:i + 200]
        result = subprocess.run(command + batch, capture_output=True, text=True, errors="replace")
        out.extend(parse(result.stdout, batch))
    return out


def chardet_answers(files):
    answers = []
    for path in files:
        with open(path, "rb") as f:
            found = chardet.detect(f.read())["encoding"]
        answers.append((found or "?").lower())
    return answers
