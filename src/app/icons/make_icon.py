#!/usr/bin/env python3
"""Draws the program's icon: a camouflaged single-engine fighter seen from
above, 32 x 32 pixels in 16 colours, written as XPM (brennick.xpm), and its
16 x 16 companion (brennick16.xpm).

Run it from this folder after a change; the XPMs are what the build uses. The
installed icon sizes are whole multiples of these two (nearest neighbour), so
the pixels stay crisp: 16 and 48 from the small one, the others from 32.
"""
import math

W = H = 32
CX = 16.0  # the centre line runs between columns 15 and 16

PALETTE = {
    ".": "None",
    "k": "#1A1C14",  # outline
    "g": "#3D4F26",  # dark green
    "h": "#5A6E36",  # green, lit
    "b": "#7A5B32",  # dark earth
    "n": "#9A7646",  # earth, lit
    "p": "#8E9096",  # propeller blades
    "s": "#C8C8C0",  # spinner
    "c": "#A8D4EC",  # canopy glass
    "C": "#466A86",  # canopy frame
    "B": "#1E2E7C",  # roundel blue
    "W": "#F0F0E8",  # roundel white
    "R": "#B4201C",  # roundel red
    "x": "#2A2A26",  # exhausts, gun ports
}


def inside(x, y):
    """Whether the pixel centre (x + .5, y + .5) lies on the aircraft."""
    px, py = x + 0.5, y + 0.5
    d = abs(px - CX)
    # Fuselage: a spindle from the cowling (row 3) to the tail (row 30).
    if 3 <= py <= 30:
        t = (py - 3) / 27.0
        half = 3.1 if t < 0.45 else 3.1 - (t - 0.45) * 3.6
        if d <= max(half, 1.1):
            return True
    # Wings: elliptical plan, leading edge nearly straight at row 10.
    span = 15.9
    if d <= span:
        chord = 9.0 * math.sqrt(max(0.0, 1 - (d / span) ** 2))
        lead = 9.6 + 1.2 * (d / span) ** 2
        if lead <= py <= lead + chord:
            return True
    # Tailplane: a smaller ellipse at the back.
    tspan = 6.9
    if d <= tspan:
        chord = 4.2 * math.sqrt(max(0.0, 1 - (d / tspan) ** 2))
        lead = 25.4
        if lead <= py <= lead + chord:
            return True
    return False


def camouflage(x, y):
    """Two-tone disruptive pattern: wavy bands running across the aircraft."""
    v = 0.55 * x + 1.0 * y + 2.6 * math.sin(x * 0.55) + 1.8 * math.sin(y * 0.7 + 1.3)
    return "g" if int(math.floor(v / 5.0)) % 2 == 0 else "b"


# The 16 x 16 icon, drawn by hand after the 32 x 32 one: each part at half
# size and in the same colours, the one-pixel outline kept, the details
# reduced to what still reads at this size (spinner and propeller, exhausts,
# a two-pixel canopy with its glint, roundels as a red dot in a blue cross).
SMALL = [
    ".......kk.......",
    "...kpppsspppk...",
    "......xhgx......",
    "......knbk......",
    "......kCCk......",
    ".kkkkxkWckxkkkk.",
    "khnBbggccggbBbnk",
    ".kBRBbgCCgbBRBk.",
    "..kBbbggggbbBk..",
    "...kkkknbkkkk...",
    "......khgk......",
    "......khgk......",
    "....kkkhgkkk....",
    "....khnbbnnk....",
    ".....kkhbkk.....",
    ".......kk.......",
]


def write_xpm(path, name, grid):
    used = sorted({c for row in grid for c in row})
    assert len(used) <= 16, used
    h, w = len(grid), len(grid[0])
    assert all(len(row) == w for row in grid)
    lines = ['/* XPM */', f'static const char *const {name}[] = {{',
             f'"{w} {h} {len(used)} 1",']
    lines += [f'"{c} c {PALETTE[c]}",' for c in used]
    lines += [f'"{"".join(row)}"' + ("," if i < h - 1 else "") for i, row in enumerate(grid)]
    lines.append("};")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    grid = [["." for _ in range(W)] for _ in range(H)]
    mask = [[inside(x, y) for x in range(W)] for y in range(H)]
    for y in range(H):
        for x in range(W):
            if not mask[y][x]:
                continue
            edge = any(
                not (0 <= x + dx < W and 0 <= y + dy < H and mask[y + dy][x + dx])
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))
            )
            grid[y][x] = "k" if edge else camouflage(x, y)

    # Light from the upper left: lighten the inner pixel next to the outline
    # on the upper and left sides.
    for y in range(1, H):
        for x in range(1, W):
            c = grid[y][x]
            if c in "gb" and (grid[y - 1][x] == "k" or grid[y][x - 1] == "k"):
                grid[y][x] = {"g": "h", "b": "n"}[c]

    def put(x, y, c):
        if 0 <= x < W and 0 <= y < H:
            grid[y][x] = c

    # Spinner and propeller disc's two blades.
    for x in range(7, 25):
        put(x, 2, "p")
    put(6, 2, "k")
    put(25, 2, "k")
    for x, y, c in ((15, 0, "k"), (16, 0, "k"), (14, 1, "k"), (15, 1, "s"), (16, 1, "s"),
                    (17, 1, "k"), (14, 2, "s"), (15, 2, "s"), (16, 2, "s"), (17, 2, "s"),
                    (14, 3, "k"), (17, 3, "k")):
        put(x, y, c)

    # Exhaust stubs along the cowling.
    for y in (5, 7):
        put(13, y, "x")
        put(18, y, "x")

    # Canopy: glass with a frame, over the wing root.
    for y in range(9, 15):
        for x in (14, 15, 16, 17):
            put(x, y, "c" if x in (15, 16) and 10 <= y <= 13 else "C")
    put(15, 10, "W")  # glint

    # Roundels on the outer wings, as upper wings carried them: blue and red.
    for cx in (6.0, 26.0):
        cy = 14.0
        for y in range(10, 18):
            for x in range(int(cx) - 3, int(cx) + 4):
                r = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if r <= 1.0:
                    put(x, y, "R")
                elif r <= 2.6:
                    put(x, y, "B")

    # Cannon ports on the leading edges.
    for x in (10, 21):
        put(x, 10, "x")

    write_xpm("brennick.xpm", "brennick_xpm", grid)
    write_xpm("brennick16.xpm", "brennick16_xpm", SMALL)


if __name__ == "__main__":
    main()
