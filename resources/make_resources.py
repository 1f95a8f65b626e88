#!/usr/bin/env python3
"""Writes the default resources once: the clean NFO and file_id.diz templates and the group's
information file as code page 437 bytes, the about-box banner and the application icon as PNG
at the window's size and at the icon theme's sizes, and as SVG. The results are committed; run this again
only to change them."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# --- block letters -------------------------------------------------------------------------------
FONT = {  # 5 rows, "#" is a full block
    "A": [" ### ", "#   #", "#####", "#   #", "#   #"],
    "C": [" ####", "#    ", "#    ", "#    ", " ####"],
    "D": ["#### ", "#   #", "#   #", "#   #", "#### "],
    "E": ["#####", "#    ", "#### ", "#    ", "#####"],
    "H": ["#   #", "#   #", "#####", "#   #", "#   #"],
    "I": ["#####", "  #  ", "  #  ", "  #  ", "#####"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#####"],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", " ### "],
    "R": ["#### ", "#   #", "#### ", "#  # ", "#   #"],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  "],
    "V": ["#   #", "#   #", "#   #", " # # ", "  #  "],
    "9": [" ### ", "#   #", " ####", "    #", " ### "],
    "8": [" ### ", "#   #", " ### ", "#   #", " ### "],
    "1": ["  #  ", " ##  ", "  #  ", "  #  ", " ### "],
    " ": ["   ", "   ", "   ", "   ", "   "],
}


def block_word(word, gap=1):
    """Rows of a word in doubled-width blocks with a shaded shadow row under it."""
    rows = []
    for r in range(5):
        row = ""
        for ch in word:
            row += "".join("\u2588\u2588" if c == "#" else "  " for c in FONT[ch][r]) + " " * gap
        rows.append(row.rstrip())
    width = max(len(r) for r in rows)
    rows.append("\u2580" * width)  # the word stands on a half-block ledge
    return [r.ljust(width) for r in rows]


# --- code page 437 texts ---------------------------------------------------------------------------
H, V = "\u2550", "\u2551"          # double box lines
TL, TR, BL, BR = "\u2554", "\u2557", "\u255a", "\u255d"
ML, MR = "\u2560", "\u2563"
TAB_L, TAB_R = "\u2561", "\u255e"    # a caption let into a double line
SHADES = "\u2591\u2592\u2593\u2588"


def box_line(text, inner):
    assert len(text) <= inner, (text, len(text))
    return V + text.ljust(inner) + V


def rule(left, right, inner, caption=""):
    if not caption:
        return left + H * inner + right
    cap = TAB_L + " " + caption + " " + TAB_R
    side = (inner - len(cap)) // 2
    return left + H * side + cap + H * (inner - side - len(cap)) + right


def field(name, width):
    """A template field: "[" + lower-case name, padded so that brackets included it is `width` wide."""
    text = "[" + name
    assert len(text) + 1 <= width, (name, width)
    return text + " " * (width - len(text) - 1) + "]"


def nfo():
    inner = 76
    logo = block_word("CORVATH")
    lines = []
    for row in logo:
        lines.append(" " + row.center(inner + 2))
    lines.append("")
    lines.append(" " + rule(TL, TR, inner))
    lines.append(" " + box_line("C O R V A T H   P C   P R O U D L Y   P R E S E N T S".center(inner), inner))
    lines.append(" " + rule(ML, MR, inner))
    lines.append(" " + box_line("", inner))
    lines.append(" " + box_line("   Title ......: " + field("release-name", 46), inner))
    lines.append(" " + box_line("", inner))
    lines.append(" " + box_line("   Date .......: " + field("date", 10) + "          Disks ......: " + field("disks", 7), inner))
    lines.append(" " + box_line("   Supplier ...: " + field("supplier", 20) + "  Cracker ....: " + field("cracker", 20), inner))
    lines.append(" " + box_line("   Packager ...: " + field("packager", 20) + "  Protection .: " + field("protection", 20), inner))
    lines.append(" " + box_line("   OS .........: " + field("os", 20), inner))
    lines.append(" " + box_line("", inner))
    lines.append(" " + rule(ML, MR, inner, "Release Notes"))
    lines.append(" " + box_line("", inner))
    lines.append(" " + box_line("   " + field("release-notes", 70), inner))
    lines.append(" " + box_line("", inner))
    lines.append(" " + rule(ML, MR, inner, "Installation"))
    lines.append(" " + box_line("", inner))
    lines.append(" " + box_line("   " + field("install-notes", 70), inner))
    lines.append(" " + box_line("", inner))
    lines.append(" " + rule(ML, MR, inner, "Greetings"))
    lines.append(" " + box_line("", inner))
    lines.append(" " + box_line("   Hellos to Tolva, to every courier who moved our disks across the board", inner))
    lines.append(" " + box_line("   scene and to all the sysops who keep the lines open late at night.", inner))
    lines.append(" " + box_line("", inner))
    lines.append(" " + rule(BL, BR, inner))
    lines.append("  " + (SHADES[2] + SHADES[1] + SHADES[0]) * 3 + "  Corvath PC 1998 - packed with Veldrin  "
                 + (SHADES[0] + SHADES[1] + SHADES[2]) * 3)
    return lines


def diz():
    width = 44
    lines = [
        " " + "\u2584" * 14 + " C O R V A T H " + "\u2584" * 14,
        " " + "\u2580" * (width - 1),
        " " + field("release-name", 35) + " " + field("disks", 7),
        " " + "\u2500" * (width - 1),
        "  Supplied, cracked and packed by",
        "  Team Corvath - Corvath PC 1998",
        " " + "\u2584" * (width - 1),
    ]
    return lines


def tolva():
    inner = 70
    lines = [" " + rule(TL, TR, inner)]
    for text in [
        "",
        "T O L V A".center(inner),
        "our friends and couriers".center(inner),
        "",
    ]:
        lines.append(" " + box_line(text, inner))
    lines.append(" " + rule(ML, MR, inner, "About the group"))
    for text in [
        "",
        "  Tolva spreads Corvath PC releases to the boards of the network.",
        "  We are looking for fast couriers, reliable sites and a good",
        "  supplier or two. Ask for us on any of the member boards.",
        "",
        "  Member boards ......: The Last Outpost, Nightfall BBS, Grey Harbour",
        "  Contact ............: leave mail to TOLVA on any member board",
        "",
    ]:
        lines.append(" " + box_line(text, inner))
    lines.append(" " + rule(BL, BR, inner))
    return lines


def write_cp437(path, lines, max_columns, max_lines=None):
    for line in lines:
        assert len(line) <= max_columns, (path, len(line), line)
    assert max_lines is None or len(lines) <= max_lines, (path, len(lines))
    with open(path, "wb") as f:
        f.write("".join(line.rstrip() + "\r\n" for line in lines).encode("cp437"))


# --- PNG -----------------------------------------------------------------------------------------
def write_png(path, width, height, pixel):
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def text_mask(word, scale):
    """The set of lit pixels of a word in the block font, `scale` pixels per font cell."""
    lit = set()
    x0 = 0
    for ch in word:
        glyph = FONT[ch]
        for r, row in enumerate(glyph):
            for c, cell in enumerate(row):
                if cell == "#":
                    for dy in range(scale):
                        for dx in range(scale):
                            lit.add((x0 + c * scale + dx, r * scale + dy))
        x0 += (len(glyph[0]) + 1) * scale
    return lit, x0 - scale, 5 * scale


def banner():
    w, h = 625, 74
    title, tw, th = text_mask("VELDRIN", 8)
    tx, ty = 24, (h - th) // 2
    sub, sw, sh = text_mask("CORVATH 1998", 3)
    sx, sy = w - sw - 24, h - sh - 12

    def pixel(x, y):
        t = x / (w - 1)
        bg = (int(10 + 20 * t), int(16 + 30 * (1 - t)), int(60 + 70 * (1 - t)), 255)
        if (y // 2) % 2 == 0:  # faint scan lines
            bg = (bg[0] + 6, bg[1] + 6, bg[2] + 10, 255)
        if (x - tx, y - ty) in title:
            k = (y - ty) / th
            return (255, int(220 - 120 * k), int(60 + 40 * k), 255)
        if (x - tx - 3, y - ty - 3) in title:  # drop shadow
            return (0, 0, 20, 255)
        if (x - sx, y - sy) in sub:
            return (170, 200, 255, 255)
        return bg

    write_png(os.path.join(HERE, "banner.png"), w, h, pixel)


def icon(size, path):
    """The application icon: a gold "V" on a blue tile, drawn at `size` pixels square."""
    scale, border = size * 10 // 64, max(1, size // 32)
    mark, mw, mh = text_mask("V", scale)
    mx, my = (size - mw) // 2, (size - mh) // 2

    def pixel(x, y):
        edge = min(x, y, size - 1 - x, size - 1 - y)
        if edge < border:
            return (10, 20, 60, 255)
        if (x - mx, y - my) in mark:
            return (255, 200, 70, 255)
        k = (x + y) / (2 * size)
        return (int(30 + 40 * k), int(60 + 50 * k), int(150 + 60 * k), 255)

    os.makedirs(os.path.dirname(path), exist_ok=True)
    write_png(path, size, size, pixel)


def svg_icon(path):
    """The application icon as a scalable picture: the same tile and "V" on a 64-unit grid."""
    size, scale, border = 64, 10, 2
    glyph = FONT["V"]
    mx, my = (size - 5 * scale) // 2, (size - 5 * scale) // 2
    cells = "".join(
        f'<rect x="{mx + c * scale}" y="{my + r * scale}" width="{scale}" height="{scale}"/>'
        for r, row in enumerate(glyph) for c, cell in enumerate(row) if cell == "#")
    svg = (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
        f'viewBox="0 0 {size} {size}">\n'
        '<defs><linearGradient id="tile" x1="0" y1="0" x2="1" y2="1">'
        '<stop offset="0" stop-color="#1e3c96"/><stop offset="1" stop-color="#466ed2"/>'
        '</linearGradient></defs>\n'
        f'<rect width="{size}" height="{size}" fill="#0a143c"/>\n'
        f'<rect x="{border}" y="{border}" width="{size - 2 * border}" '
        f'height="{size - 2 * border}" fill="url(#tile)"/>\n'
        f'<g fill="#ffc846" shape-rendering="crispEdges">{cells}</g>\n'
        '</svg>\n')
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(svg)


# The window's own icon, compiled into the program, and the sizes installed in the icon theme:
# the small ones for menus, panels and file manager entries, the large ones for launchers.
THEME_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


if __name__ == "__main__":
    write_cp437(os.path.join(HERE, "clean", "corvath98.nfo"), nfo(), 80)
    write_cp437(os.path.join(HERE, "clean", "file_id.diz"), diz(), 45, 10)
    write_cp437(os.path.join(HERE, "otherfiles", "tolva98.nfo"), tolva(), 80)
    banner()
    icon(64, os.path.join(HERE, "veldrin.png"))
    for size in THEME_SIZES:
        icon(size, os.path.join(HERE, "icons", f"{size}x{size}", "veldrin.png"))
    svg_icon(os.path.join(HERE, "icons", "scalable", "veldrin.svg"))
