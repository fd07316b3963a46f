#!/usr/bin/python3
"""Lists every test that did not run, with the reason it gave, from CTest's
JUnit results (ctest --output-junit FILE).

usage: skipped_tests.py [--strict] RESULTS.xml

GoogleTest prints a skip's reason between "file:line: Skipped" and
"[  SKIPPED ]"; a shell test says it on its own (exit status 77). A test
that gives no reason is listed as such, so it can be found and fixed.
Exit status 0, or 1 when the results cannot be read. With --strict (CI, on
the machine it is set up for) also 1 when a test skipped that is not in
ALLOWED: a skip there hides a test that could have run.
"""
import fnmatch
import sys
import xml.etree.ElementTree as ET

# The tests that may skip even on CI's own machine, and why.
ALLOWED = [
    ("ConsoleStorage.FileTooLargeForFatIsRefusedBeforeCopying",
     "needs the console's FAT card: its console_fs. run, over that card's stand-in, runs it"),
    ("PasteTest.FiveGigabyteSparseFile",
     "needs 6 GB free where the tests run, which a CI machine's disk need not have"),
    ("SettingsFile.PermissionsOfTheFileAreHonouredAndKept",
     "runs the program as nobody, who cannot enter a clone below a folder only root may enter"),
    ("SettingsReadOnly.KeptWhoeverRunsTheProgram",
     "runs the program as nobody, who cannot enter a clone below a folder only root may enter"),
]


def allowed(name):
    return any(fnmatch.fnmatchcase(name, pattern) for pattern, _ in ALLOWED)


def gtest_reason(out):
    lines = out.splitlines()
    for i, line in enumerate(lines):
        if line.endswith(": Skipped"):
            reason = []
            for follow in lines[i + 1:]:
                if follow.startswith("[  SKIPPED ]"):
                    break
                if follow.strip():
                    reason.append(follow.strip())
            return " ".join(reason)
    return None


def shell_reason(out):
    lines = [l.strip() for l in out.splitlines() if l.strip()]
    said = [l for l in lines if "skip" in l.lower()]
    return " ".join(said or lines[-2:])


def main():
    args = sys.argv[1:]
    strict = args[:1] == ["--strict"]
    if strict:
        args = args[1:]
    if len(args) != 1:
        sys.stderr.write(__doc__)
        return 2
    try:
        cases = ET.parse(args[0]).getroot().iter("testcase")
    except (OSError, ET.ParseError) as e:
        print(f"skipped tests: cannot read {args[0]}: {e}")
        return 1
    rows = []
    for case in cases:
        if case.get("status") not in ("notrun", "disabled"):
            continue
        skipped = case.find("skipped")
        how = skipped.get("message", "") if skipped is not None else case.get("status")
        out = case.findtext("system-out") or ""
        reason = gtest_reason(out)
        if reason is None:
            reason = shell_reason(out)
        rows.append((case.get("name"), reason or f"no reason given ({how})"))
    if not rows:
        print("== no test was skipped")
        return 0
    print(f"== {len(rows)} test(s) skipped:")
    for name, reason in rows:
        print(f"  {name}: {reason}")
    refused = [name for name, _ in rows if not allowed(name)]
    if strict and refused:
        print(f"== {len(refused)} of them may not skip here (tools/skipped_tests.py, ALLOWED):")
        for name in refused:
            print(f"  {name}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
