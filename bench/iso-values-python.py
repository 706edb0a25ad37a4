#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A check run once, too long for CI: the date values of -I written by the
real program, for day offsets that reach every day of the first and last
1,500 day numbers, the two years around October 1582, and a random sample
of the rest, against Python's datetime by the rules of
tests/support/python_fixtures.py. The program runs under TZ=UTC.

Usage: bench/iso-values-python.py PROGRAM [SAMPLE]   (from the top of the tree)
"""
import datetime
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "support"))
from python_fixtures import day_number, fields, iso_week, last_day  # noqa: E402

LAST = day_number(datetime.date(9999, 12, 31))


def script_values(program, offset, folder):
    # In its own folder: a path that begins with / would be an option.
    subprocess.run([program, "-Q", "-I", f"-N{offset}", "K.CMD"], check=True, stdout=subprocess.DEVNULL,
                   cwd=folder, env={"TZ": "UTC", "PATH": "/usr/bin:/bin"})
    with open(os.path.join(folder, "K.CMD"), "rb") as f:
        lines = f.read().decode("ascii").split("\r\n")
    return dict(line[4:].split("=", 1) for line in lines if line.startswith("SET "))


def main():
    program = os.path.abspath(sys.argv[1])
    sample = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    rng = random.Random(1582)
    targets = set(range(1, 1501)) | set(range(LAST - 1499, LAST + 1)) | set(range(577737 - 366, 577738 + 366))
    targets |= {rng.randint(1, LAST) for _ in range(sample)}
    checked = failed = 0
    with tempfile.TemporaryDirectory() as folder:
        for target in sorted(targets):
            # Today by the clock, read on both sides of the run so that a
            # midnight in between is seen and the row tried again.
            while True:
                before = day_number(datetime.datetime.now(datetime.timezone.utc).date())
                values = script_values(program, target - before, folder)
                if before == day_number(datetime.datetime.now(datetime.timezone.utc).date()):
                    break
            y, m, d = fields(target)
            want = {"KVISODATE": f"{y:04d}-{m:02d}-{d:02d}", "KVISOWEEK": iso_week(target),
                    "KVLASTDAY": str(last_day(target)), "KVDAYNUM": str(target),
                    "KVDAY": str(d), "KVMONTH": str(m), "KVYEAR": str(y)}
            wrong = {k: (values.get(k), v) for k, v in want.items() if values.get(k) != v}
            checked += 1
            if wrong:
                failed += 1
                if failed <= 20:
                    print(f"day number {target}: (program, Python) {wrong}")
    print(f"{checked} day numbers from 1 to {LAST} checked against Python, {failed} differ")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
