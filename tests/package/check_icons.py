#!/usr/bin/python3
"""The committed desktop icons in packaging/icons/ are what tools/icons.py makes today, byte for
byte, at every size it makes; exits 1 naming each icon that differs or is missing."""

import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # leave no caches in the source tree

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
COMMITTED = os.path.join(REPO, "packaging", "icons")


def main():
    with tempfile.TemporaryDirectory() as fresh:
        run = subprocess.run([sys.executable, "-B", os.path.join(REPO, "tools", "icons.py"), fresh],
                             capture_output=True, text=True)
        if run.returncode != 0:
            print("tools/icons.py failed with status %d:\n%s" % (run.returncode, run.stderr))
            return 1
        made = sorted(os.listdir(fresh))
        kept = sorted(os.listdir(COMMITTED))
        failed = made != kept
        if failed:
            print("icons made %s, committed %s" % (made, kept))
        for name in sorted(set(made) & set(kept)):
            with open(os.path.join(fresh, name), "rb") as f:
                new = f.read()
            with open(os.path.join(COMMITTED, name), "rb") as f:
                old = f.read()
            if new != old:
                first = next((i for i, (a, b) in enumerate(zip(new, old)) if a != b),
                             min(len(new), len(old)))
                print("%s: regenerated %d bytes, committed %d, first difference at byte %d"
                      % (name, len(new), len(old), first))
                failed = True
    print("%d icons checked, %s" % (len(made), "some differ" if failed else "all identical"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
