#!/bin/bash
# Checks the card package of a console build: BUILD/zentora-VERSION-gp2x.zip
# holds the folder zentora/ with exactly the program (stripped, as
# zentora.gpe), the viewer (stripped, as view.gpe), its icon, the glyph atlas, the skins, the associations file,
# the font's licence and the read-me, each the same bytes as its source.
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
zips = glob.glob(os.path.join(build, "zentora-*-gp2x.zip"))
if len(zips) != 1:
    fail("expected one zentora-VERSION-gp2x.zip in %s, found %s" % (build, zips))
title = re.search(rb'"ZENTORA ([0-9][0-9.]*)"', open(os.path.join(src, "src/platform/platform.cpp"), "rb").read())
if os.path.basename(zips[0]) != "zentora-%s-gp2x.zip" % title.group(1).decode():
    fail("%s does not carry the program's version %s" % (zips[0], title.group(1).decode()))
z = zipfile.ZipFile(zips[0])
if z.testzip() is not None:
    fail("damaged member " + z.testzip())
files = {n: z.read(n) for n in z.namelist() if not n.endswith("/")}
same = {"zentora/font.dat": "data/font.dat", "zentora/extdata.dat": "data/extdata.dat",
        "zentora/FONT-LICENSE": "data/FONT-LICENSE", "zentora/readme.txt": "docs/card-readme.txt",
        "zentora/zentora.png": "data/zentora.png"}
for skin in sorted(glob.glob(os.path.join(src, "data/skin/*.png"))):
    same["zentora/skin/" + os.path.basename(skin)] = os.path.relpath(skin, src)
expected = set(same) | {"zentora/zentora.gpe", "zentora/view.gpe"}
if set(files) != expected:
    fail("holds %s; missing %s" % (sorted(set(files) - expected) or "nothing more",
                                   sorted(expected - set(files)) or "nothing"))
for name, source in same.items():
    if files[name] != open(os.path.join(src, source), "rb").read():
        fail("%s differs from %s" % (name, source))
# The icon the console's menu shows: a 32 x 32 PNG.
png = files["zentora/zentora.png"]
if png[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack(">II", png[16:24]) != (32, 32):
    fail("zentora.png is not a 32 x 32 PNG")
# The programs (ZENTORA and its viewer): the ARM builds, stripped of their symbols.
for gpe_name, built in (("zentora.gpe", "zentora"), ("view.gpe", "zentora_view")):
    gpe = os.path.join(build, "card/zentora", gpe_name)
    if open(gpe, "rb").read() != files["zentora/" + gpe_name]:
        fail("%s in the zip differs from the laid-out one" % gpe_name)
    head = subprocess.run([readelf, "-h", "-S", "-W", gpe], capture_output=True, text=True).stdout
    if "Machine:                           ARM" not in head or "EXEC" not in head and "DYN" not in head:
        fail("%s is not an ARM program" % gpe_name)
    if ".symtab" in head or ".debug_info" in head:
        fail("%s is not stripped" % gpe_name)
    if os.path.getsize(gpe) >= os.path.getsize(os.path.join(build, built)):
        fail("%s is not smaller than the unstripped program" % gpe_name)
# ZENTORA's associations name the viewer with no folder: it is found beside ZENTORA.
assoc = files["zentora/extdata.dat"].decode("ascii")
if ",view.gpe" not in assoc or "/" in assoc:
    fail("extdata.dat does not name view.gpe without a folder")
# The read-me speaks both languages.
text = files["zentora/readme.txt"].decode("utf-8")
if not re.search(r"[\u3040-\u30ff]", text) or "Buttons" not in text:
    fail("readme.txt lacks the Japanese or the English part")
print("card: %s holds %d files, each as built" % (os.path.basename(zips[0]), len(files)))
PY
