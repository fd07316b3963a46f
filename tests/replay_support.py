"""What the viewer's replay tests share: their checks and how they end, the
viewer's file name in a run folder, and a run folder of a case's own.
Standard library only."""
import os
import shutil
import sys

# The viewer's file name in the run folder (CMakeLists.txt sets it).
VIEWER = os.environ.get("ZENTORA_VIEWER_FILE", "view.elf")
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL: " + what)


def finish(what):
    """Ends the test: status 1 when any check failed."""
    print("%d failed" % len(failures) if failures else "%s: every case passed" % what)
    sys.exit(1 if failures else 0)


def viewer_run_folder(parent, run, skins=True):
    """parent/run holding the build's glyph atlases, the viewer and (with
    skins) the skins from the build's run folder run."""
    path = os.path.join(parent, "run")
    os.makedirs(path)
    for name in ("font.dat", "halfwidth.dat", VIEWER):
        shutil.copy(os.path.join(run, name), path)
    if skins:
        shutil.copytree(os.path.join(run, "skin"), os.path.join(path, "skin"))
    return path


def write_language(run_dir, lang):
    """The settings of a run folder: lang (0 Japanese, 1 English), filer mode, first skin."""
    with open(os.path.join(run_dir, "zentora.sav"), "wb") as f:
        f.write(bytes([lang, 0, 0]))
