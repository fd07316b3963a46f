#!/bin/bash
# Checks the card package of a console build: BUILD/zentora-VERSION-gp2x.zip
# holds the folder zentora/ with exactly the program (stripped, as
# zentora.gpe), the viewer (stripped, under the name CMakeLists.txt gives), its icon, the glyph atlas, the viewer's half-width glyphs, the skins, the associations file,
# the font's licence and the read-me, each the same bytes as its source.
# A program the GP2X cannot start (EABI: the stand-in toolchain's) must never
# be packed under that name: its package is
# zentora-VERSION-STAND-IN-not-for-gp2x.zip, folder zentora-stand-in/, and
# its read-me opens with the notice that it does not run on the console.
#   check_card.sh BUILD SRC
set -u
BUILD="$1"; SRC="$2"
READELF="$(command -v arm-linux-gnueabi-readelf || command -v readelf)"
exec python3 - "$BUILD" "$SRC" "$READELF" <<'PY'
import glob, os, re, struct, subprocess, sys, zipfile
build, src, readelf = sys.argv[1:4]
def fail(msg):
    print("card: " + msg)
    sys.exit(1)
zips = glob.glob(os.path.join(build, "zentora-*.zip"))
if len(zips) != 1:
    fail("expected one zentora-VERSION-...zip in %s, found %s" % (build, zips))
version = re.search(rb'"ZENTORA ([0-9][0-9.]*)"',
                    open(os.path.join(src, "src/platform/platform.cpp"), "rb").read()).group(1).decode()
# The program: the ARM build, stripped of its symbols.
gpes = glob.glob(os.path.join(build, "card/*/zentora.gpe"))
if len(gpes) != 1:
    fail("expected one card/FOLDER/zentora.gpe in %s, found %s" % (build, gpes))
gpe = gpes[0]
head = subprocess.run([readelf, "-h", "-S", "-W", gpe], capture_output=True, text=True).stdout
flags = re.search(r"Flags:\s*(.*)", head)
# readelf says "VersionN EABI" for an EABI program; an old-ABI one, which the
# console runs, shows "GNU EABI" (EABI version 0, "unknown").
stand_in = flags is not None and re.search(r"Version\d+ EABI", flags.group(1)) is not None
if stand_in:
    zip_name, folder = "zentora-%s-STAND-IN-not-for-gp2x.zip" % version, "zentora-stand-in"
    readme = (open(os.path.join(src, "docs/card-standin-notice.txt"), "rb").read()
              + open(os.path.join(src, "docs/card-readme.txt"), "rb").read())
else:
    zip_name, folder = "zentora-%s-gp2x.zip" % version, "zentora"
    readme = open(os.path.join(src, "docs/card-readme.txt"), "rb").read()
# On the card: a byte order mark and CR LF line ends, for the editors of a PC.
readme = b"\xef\xbb\xbf" + readme.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
# The viewer's file name, as CMakeLists.txt gives it.
viewer = re.search(r"set\(ZENTORA_VIEWER_FILE (\S+)\)", open(os.path.join(src, "CMakeLists.txt")).read()).group(1)
if os.path.basename(zips[0]) != zip_name:
    fail("%s holds %s program (%s): its package must be named %s" % (
        os.path.basename(zips[0]), "an EABI" if stand_in else "an old-ABI",
        flags.group(1) if flags else "no flags", zip_name))
z = zipfile.ZipFile(zips[0])
if z.testzip() is not None:
    fail("damaged member " + z.testzip())
files = {n: z.read(n) for n in z.namelist() if not n.endswith("/")}
same = {"font.dat": "data/font.dat", "halfwidth.dat": "data/halfwidth.dat", "extdata.dat": "data/extdata.dat",
        "FONT-LICENSE": "data/FONT-LICENSE", "zentora.png": "data/zentora.png"}
same = {folder + "/" + k: v for k, v in same.items()}
for skin in sorted(glob.glob(os.path.join(src, "data/skin/*.png"))):
    same[folder + "/skin/" + os.path.basename(skin)] = os.path.relpath(skin, src)
expected = set(same) | {folder + "/zentora.gpe", folder + "/" + viewer, folder + "/readme.txt"}
if set(files) != expected:
    fail("holds %s; missing %s" % (sorted(set(files) - expected) or "nothing more",
                                   sorted(expected - set(files)) or "nothing"))
for name, source in same.items():
    if files[name] != open(os.path.join(src, source), "rb").read():
        fail("%s differs from %s" % (name, source))
if files[folder + "/readme.txt"] != readme:
    fail("readme.txt is not %s, with a byte order mark and CR LF line ends" % (
        "the stand-in notice, then docs/card-readme.txt" if stand_in else "docs/card-readme.txt"))
# The icon the console's menu shows: a 32 x 32 PNG.
png = files[folder + "/zentora.png"]
if png[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack(">II", png[16:24]) != (32, 32):
    fail("zentora.png is not a 32 x 32 PNG")
# The programs (ZENTORA and its viewer): the ARM builds, stripped of their symbols.
for gpe_name, built in (("zentora.gpe", "zentora"), (viewer, "zentora_view")):
    gpe = os.path.join(build, "card", folder, gpe_name)
    if open(gpe, "rb").read() != files[folder + "/" + gpe_name]:
        fail("%s in the zip differs from the laid-out one" % gpe_name)
    head = subprocess.run([readelf, "-h", "-S", "-W", gpe], capture_output=True, text=True).stdout
    if "Machine:                           ARM" not in head or "EXEC" not in head and "DYN" not in head:
        fail("%s is not an ARM program" % gpe_name)
    if ".symtab" in head or ".debug_info" in head:
        fail("%s is not stripped" % gpe_name)
    if os.path.getsize(gpe) >= os.path.getsize(os.path.join(build, built)):
        fail("%s is not smaller than the unstripped program" % gpe_name)
# ZENTORA's associations name the viewer with no folder: it is found beside ZENTORA.
assoc = files[folder + "/extdata.dat"].decode("ascii")
if "," + viewer not in assoc or "/" in assoc:
    fail("extdata.dat does not name %s without a folder" % viewer)
# The launchers (the console's menu, ZENTORA's) list .gpe and .gpu as games.
if re.search(r"\.gp[eu]$", viewer, re.I):
    fail("the viewer %s would be listed as a game" % viewer)
# The read-me speaks both languages.
text = files[folder + "/readme.txt"].decode("utf-8-sig")
if not re.search(r"[\u3040-\u30ff]", text) or "Buttons" not in text:
    fail("readme.txt lacks the Japanese or the English part")
if stand_in and ("STAND-IN" not in text or "DOES NOT RUN ON THE GP2X" not in text or "GP2X では動きません" not in text):
    fail("the stand-in's readme.txt does not say, in both languages, that it does not run on the GP2X")
print("card: %s holds %d files, each as built%s" % (os.path.basename(zips[0]), len(files),
                                                    ", marked as a stand-in" if stand_in else ""))
PY
