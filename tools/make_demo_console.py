#!/usr/bin/python3
"""Lays out a demo GP2X console for ZENTORA to run on.

usage: make_demo_console.py DEMO_DIR ZENTORA_BINARY RUN_DIR [ARG...]

DEMO_DIR/root stands in for the console's "/" (pass it as --root):

  /mnt/sd      games (.gpe and .gpu shell scripts, each with a 32 x 32 PNG
               icon drawn here; 18 programs: two launcher pages), documents
               with Japanese and English names, which B opens in ZENTORA's own
               viewer (view.elf beside ZENTORA, named by ./extdata.dat), and a
               music folder of 40 tracks (three filer pages)
  /mnt/nand    one more program
  /usr/gp2x    gp2xmenu, the "system menu": it starts ZENTORA again, with
               the ARGs (run.sh hands on the arguments it was given, so
               --scale 3 stays 3), so a program that returns to the menu as
               console programs do (cd /usr/gp2x; exec ./gp2xmenu) comes back
               to ZENTORA; it stops instead when ZENTORA could not start, and
               in a headless run unless a replay goes on with ZENTORA_PAD_NEXT
  probe files  those of an F100 (MODEL:F100 on the title row)

The demo programs are host shell scripts: they say that they ran (a small X
window through xmessage when there is a display, a line on the terminal in
any case), then go back to the menu. The tree is made afresh on every run.

Everything here is generated; nothing is copied from elsewhere.
"""
import os
import shutil
import stat
import sys

from PIL import Image, ImageDraw

MARKER = ".zentora-demo"


def write(path, data, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data.encode("utf-8") if isinstance(data, str) else data)
    os.chmod(path, mode)


def shell_quote(s):
    return "'" + s.replace("'", "'\\''") + "'"


# --- icons -----------------------------------------------------------------

def icon_ship(d):
    d.rectangle([0, 0, 31, 31], fill=(10, 14, 40))
    for x, y in [(3, 5), (27, 3), (8, 25), (24, 20), (15, 2), (29, 28)]:
        d.point((x, y), fill=(255, 255, 255))
    d.polygon([(16, 3), (26, 27), (16, 22), (6, 27)], fill=(200, 210, 230), outline=(90, 110, 160))
    d.polygon([(13, 23), (19, 23), (16, 30)], fill=(255, 140, 20))
    d.ellipse([13, 10, 19, 16], fill=(60, 160, 255))


def icon_blocks(d):
    d.rectangle([0, 0, 31, 31], fill=(30, 30, 30))
    colours = [(230, 60, 60), (60, 200, 80), (70, 120, 240), (240, 200, 40)]
    cells = [(0, 3), (1, 3), (2, 3), (3, 3), (1, 2), (2, 2), (2, 1), (0, 2), (3, 2), (3, 1)]
    for i, (cx, cy) in enumerate(cells):
        x, y = 2 + cx * 7, 2 + cy * 7
        d.rectangle([x, y, x + 6, y + 6], fill=colours[i % 4], outline=(0, 0, 0))


def icon_gamepad(d):
    d.rectangle([0, 0, 31, 31], fill=(120, 40, 140))
    d.rounded_rectangle([2, 9, 29, 24], radius=6, fill=(225, 225, 225), outline=(40, 40, 40))
    d.rectangle([6, 15, 12, 17], fill=(40, 40, 40))
    d.rectangle([8, 13, 10, 19], fill=(40, 40, 40))
    d.ellipse([20, 12, 23, 15], fill=(220, 40, 40))
    d.ellipse([24, 16, 27, 19], fill=(40, 90, 220))


def icon_clock(d):
    d.rectangle([0, 0, 31, 31], fill=(20, 90, 60))
    d.ellipse([3, 3, 28, 28], fill=(250, 250, 240), outline=(10, 10, 10))
    d.line([(16, 16), (16, 7)], fill=(10, 10, 10), width=2)
    d.line([(16, 16), (23, 19)], fill=(200, 20, 20), width=2)


def icon_page(d):
    d.rectangle([0, 0, 31, 31], fill=(60, 60, 70))
    d.polygon([(7, 3), (20, 3), (25, 8), (25, 28), (7, 28)], fill=(255, 255, 255), outline=(0, 0, 0))
    for y in range(10, 26, 4):
        d.line([(10, y), (22, y)], fill=(80, 80, 160))


def icon_shape(background, colour, shape):
    """A plain icon: a shape in one colour on another, for the many games."""
    def draw(d):
        d.rectangle([0, 0, 31, 31], fill=background)
        if shape == "circle":
            d.ellipse([6, 6, 25, 25], fill=colour, outline=(0, 0, 0))
        elif shape == "diamond":
            d.polygon([(16, 3), (28, 16), (16, 28), (3, 16)], fill=colour, outline=(0, 0, 0))
        elif shape == "stripes":
            for y in range(4, 28, 6):
                d.rectangle([4, y, 27, y + 2], fill=colour)
        elif shape == "grid":
            for i in range(4, 29, 6):
                d.line([(i, 3), (i, 28)], fill=colour)
                d.line([(3, i), (28, i)], fill=colour)
        else:  # triangle
            d.polygon([(16, 4), (28, 27), (4, 27)], fill=colour, outline=(0, 0, 0))
    return draw


def make_icon(path, draw):
    img = Image.new("RGB", (32, 32))
    draw(ImageDraw.Draw(img))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path)


# --- programs --------------------------------------------------------------

def program(root, title, body):
    """A console program as a host shell script: says that it ran, then
    returns to the system menu the way console programs do."""
    return f"""#!/bin/sh
# {title}: a demo program of the ZENTORA demo console.
ROOT={shell_quote(root)}
show() {{
  echo "== $1"
  if [ -n "${{DISPLAY:-}}" ] && [ "${{SDL_VIDEODRIVER:-}}" != dummy ] && command -v xmessage >/dev/null 2>&1; then
    xmessage -center -timeout 4 -title {shell_quote(title)} "$@" >/dev/null 2>&1 || sleep 2
  elif [ -z "${{ZENTORA_PAD:-}}" ]; then
    sleep 2
  fi
}}
{body}
# Back to the system menu, as a console program does.
cd "$ROOT/usr/gp2x" && exec ./gp2xmenu
echo "{title}: no system menu to return to" >&2
exit 1
"""


def game(root, title):
    body = f"""show "{title} is running (a demo game: it only shows this and returns to the menu).
Folder: $(pwd)
Arguments: $*" """
    return program(root, title, body)


def gp2xmenu(demo, root, binary, run, args):
    """The system menu of the demo console: starts ZENTORA again, with the
    arguments the demo was started with."""
    guard = os.path.join(demo, "menu-starts")
    extra = "".join(" " + shell_quote(a) for a in args)
    return f"""#!/bin/sh
# The demo console's system menu: starts ZENTORA again. Programs return here
# when they end, and ZENTORA comes here when it cannot start.
ZENTORA={shell_quote(binary)}
RUN={shell_quote(run)}
ROOT={shell_quote(root)}
GUARD={shell_quote(guard)}

# ZENTORA without its glyph atlas comes straight back here: do not go round.
if [ ! -x "$ZENTORA" ] || [ ! -r "$RUN/font.dat" ]; then
  echo "gp2xmenu: cannot start ZENTORA ($ZENTORA, $RUN/font.dat): the demo console stops here" >&2
  exit 1
fi
# ZENTORA comes here when it could not start (it says why, and sets
# ZENTORA_START_FAILED): starting it again would only fail again.
if [ -n "${{ZENTORA_START_FAILED:-}}" ]; then
  echo "gp2xmenu: ZENTORA could not start; the demo console stops here" >&2
  exit 1
fi
# A replay goes on with the next script, if one is given; else it is over.
if [ -n "${{ZENTORA_PAD:-}}" ]; then
  [ -n "${{ZENTORA_PAD_NEXT:-}}" ] || exit 0
  ZENTORA_PAD=$ZENTORA_PAD_NEXT
  unset ZENTORA_PAD_NEXT
  export ZENTORA_PAD
elif [ -z "${{DISPLAY:-}}" ] || [ "${{SDL_VIDEODRIVER:-}}" = dummy ]; then
  # Headless and no script: a ZENTORA started now could never be driven.
  echo "gp2xmenu: no display and no pad script; the demo console stops here" >&2
  exit 0
fi
# Any other start that fails at once: three starts within two seconds each
# end the round.
now=$(date +%s)
last=0; quick=0
[ -r "$GUARD" ] && read -r last quick < "$GUARD" 2>/dev/null
if [ $((now - last)) -le 2 ]; then quick=$((quick + 1)); else quick=0; fi
echo "$now $quick" > "$GUARD"
if [ "$quick" -ge 3 ]; then
  echo "gp2xmenu: ZENTORA keeps coming back at once; the demo console stops here" >&2
  rm -f "$GUARD"
  exit 1
fi
cd "$RUN" || exit 1
# As run.sh starts it: the same root, scale and arguments.
exec "$ZENTORA" --root "$ROOT" --scale "${{ZENTORA_SCALE:-2}}"{extra}
"""


DOCUMENTS = {
    "/mnt/sd/documents/readme.txt":
        "Welcome to the ZENTORA demo console.\n\n"
        "B opens this file in ZENTORA's viewer: Up/Down a line, Left/Right a page, A back.\n"
        "A opens the operations menu: copy, move, paste, rename, delete, new folder.\n"
        "Select switches to the launcher, Start to the next storage.\n",
    "/mnt/sd/documents/日記.txt": "今日はZENTORAでファイルを整理した。\n",
    "/mnt/sd/documents/お知らせ.txt": "新しいゲームがSDカードに入りました。\n",
    "/mnt/sd/documents/shopping list.txt": "batteries\nSD card\n",
    "/mnt/sd/documents/メモ/todo.txt": "- back up the saves\n",
    "/mnt/sd/music/夏の歌.ogg": b"OggS" + bytes(2400),
    "/mnt/sd/music/theme.mp3": bytes(1_234_567),
    "/mnt/sd/pictures/screenshot.png": None,  # drawn below
    "/mnt/nand/notes/nand.txt": "This file lives in the internal memory.\n",
}

# A folder longer than a page twice over: Left and Right have pages to turn.
TRACKS = [
    "01 朝の光.ogg", "02 Morning Light.mp3", "03 風のうた.ogg", "04 City Lights.mp3",
    "05 さくら.ogg", "06 Blue Sky.mp3", "07 雨の日.ogg", "08 Night Drive.mp3",
    "09 海へ.ogg", "10 Starlight.mp3", "11 夕焼け.ogg", "12 Ocean Breeze.mp3",
    "13 星空.ogg", "14 Winter Road.mp3", "15 ふるさと.ogg", "16 Neon Dreams.mp3",
    "17 花火.ogg", "18 Summer Rain.mp3", "19 月の光.ogg", "20 Highway.mp3",
    "21 森の中.ogg", "22 Sunrise.mp3", "23 ゆき.ogg", "24 Galaxy.mp3",
    "25 旅立ち.ogg", "26 Afterglow.mp3", "27 夏祭り.ogg", "28 Daybreak.mp3",
    "29 青い鳥.ogg", "30 Moonwalk.mp3", "31 春の歌.ogg", "32 Horizon.mp3",
    "33 ありがとう.ogg", "34 Last Train.mp3", "35 未来へ.ogg", "36 Echoes.mp3",
    "37 きらきら.ogg", "38 Riverside.mp3", "39 おやすみ.ogg", "40 Goodnight.mp3",
]

GAMES = [
    # (console path, title, icon)
    ("/mnt/sd/games/starship/starship.gpe", "Star Ship", icon_ship),
    ("/mnt/sd/games/blocks.gpu", "Falling Blocks", icon_blocks),
    ("/mnt/sd/games/パズル/puzzle.gpe", "Puzzle", icon_blocks),
    ("/mnt/sd/emulators/arcade/arcade.gpe", "Arcade Emulator", icon_gamepad),
    # Enough more for a second launcher page.
    ("/mnt/sd/games/racer.gpe", "Night Racer", icon_shape((20, 20, 50), (250, 220, 0), "stripes")),
    ("/mnt/sd/games/忍者.gpe", "Ninja", icon_shape((40, 40, 40), (200, 30, 30), "diamond")),
    ("/mnt/sd/games/golf.gpe", "Mini Golf", icon_shape((30, 130, 40), (255, 255, 255), "circle")),
    ("/mnt/sd/games/将棋.gpe", "Shogi", icon_shape((210, 170, 90), (60, 30, 10), "grid")),
    ("/mnt/sd/games/tennis.gpu", "Tennis", icon_shape((40, 110, 200), (220, 240, 60), "circle")),
    ("/mnt/sd/games/rpg/勇者の旅.gpe", "Hero's Journey", icon_shape((60, 20, 80), (240, 200, 60), "triangle")),
    ("/mnt/sd/games/snake.gpe", "Snake", icon_shape((10, 60, 10), (120, 230, 80), "stripes")),
    ("/mnt/sd/games/麻雀.gpe", "Mahjong", icon_shape((0, 90, 60), (250, 250, 240), "grid")),
    ("/mnt/sd/games/pinball.gpe", "Pinball", icon_shape((90, 10, 30), (200, 200, 220), "circle")),
    ("/mnt/sd/games/cave/cave.gpe", "Cave Diver", icon_shape((30, 20, 10), (150, 110, 70), "triangle")),
    ("/mnt/sd/games/花札.gpu", "Hanafuda", icon_shape((160, 20, 20), (255, 255, 255), "diamond")),
    ("/mnt/sd/games/chess.gpe", "Chess", icon_shape((230, 230, 230), (20, 20, 20), "grid")),
    ("/mnt/sd/games/defender.gpe", "Sky Defender", icon_shape((0, 0, 30), (80, 200, 255), "triangle")),
    ("/mnt/sd/games/リバーシ.gpe", "Reversi", icon_shape((20, 100, 40), (0, 0, 0), "circle")),
]


def main():
    if len(sys.argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    demo, binary, run = (os.path.abspath(a) for a in sys.argv[1:4])
    args = sys.argv[4:]
    root = os.path.join(demo, "root")
    if os.path.isdir(root):
        if not os.path.exists(os.path.join(demo, MARKER)):
            sys.stderr.write(f"make_demo_console: {root} exists and is not a demo console; not touching it\n")
            return 1
        shutil.rmtree(root)
    os.makedirs(root)
    write(os.path.join(demo, MARKER), "made by tools/make_demo_console.py; remade on every run\n")

    def at(console_path):
        return root + console_path

    for path, title, icon in GAMES:
        write(at(path), game(root, title), 0o755)
        make_icon(os.path.splitext(at(path))[0] + ".png", icon)

    write(at("/mnt/nand/tools/clock.gpe"),
          program(root, "Clock", 'show "Clock (a demo program in the internal memory): $(date)"'), 0o755)
    make_icon(at("/mnt/nand/tools/clock.png"), icon_clock)
    os.makedirs(at("/usr/games"), exist_ok=True)

    for path, content in DOCUMENTS.items():
        if content is None:
            img = Image.new("RGB", (320, 240), (30, 60, 90))
            ImageDraw.Draw(img).text((100, 110), "ZENTORA demo", fill=(255, 255, 255))
            os.makedirs(os.path.dirname(at(path)), exist_ok=True)
            img.save(at(path))
        else:
            write(at(path), content)

    for i, name in enumerate(TRACKS):
        write(at("/mnt/sd/music/" + name), (b"OggS" if name.endswith(".ogg") else b"ID3") + bytes(1000 * (i + 1)))

    write(at("/usr/gp2x/gp2xmenu"), gp2xmenu(demo, root, binary, run, args), 0o755)
    # The probe files of an F100.
    make_icon(at("/usr/gp2x/imgmain/button.png"), icon_gamepad)
    write(at("/usr/gp2x/irqbattery"), "")
    print(f"demo console: {root}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
