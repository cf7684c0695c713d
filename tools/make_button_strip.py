#!/usr/bin/env python3
"""Draws the library's button-image strip: 160 x 418 pixels, 16 x 16 cells, ten to a row.

Only the standard library is used (PNG written through zlib). Run from the repository root:
    python3 tools/make_button_strip.py core/platform/res/buttons.png
Cells that the dialogs and tool bars name get a glyph that says what the button does; every other
cell gets a plain sheet so that no caller ever shows an empty button.
"""

import struct
import sys
import zlib

WIDTH, HEIGHT, CELL, PER_ROW = 160, 418, 16, 10

INK = (40, 48, 64, 255)
BLUE = (40, 100, 200, 255)
LIGHT_BLUE = (150, 190, 240, 255)
GREEN = (30, 150, 60, 255)
RED = (200, 40, 40, 255)
YELLOW = (240, 200, 60, 255)
PAPER = (250, 250, 250, 255)
GREY = (150, 150, 150, 255)

pixels = bytearray(WIDTH * HEIGHT * 4)  # fully transparent


class Cell:
    """Drawing inside one 16 x 16 cell; coordinates outside the cell are clipped."""

    def __init__(self, row, col):
        self.x0, self.y0 = col * CELL, row * CELL

    def dot(self, x, y, c):
        if 0 <= x < CELL and 0 <= y < CELL and self.y0 + y < HEIGHT:
            i = ((self.y0 + y) * WIDTH + self.x0 + x) * 4
            pixels[i:i + 4] = bytes(c)

    def fill(self, x1, y1, x2, y2, c):
        for y in range(y1, y2 + 1):
            for x in range(x1, x2 + 1):
                self.dot(x, y, c)

    def frame(self, x1, y1, x2, y2, c):
        self.line(x1, y1, x2, y1, c)
        self.line(x1, y2, x2, y2, c)
        self.line(x1, y1, x1, y2, c)
        self.line(x2, y1, x2, y2, c)

    def box(self, x1, y1, x2, y2, inside, edge):
        self.fill(x1, y1, x2, y2, inside)
        self.frame(x1, y1, x2, y2, edge)

    def line(self, x1, y1, x2, y2, c):
        dx, dy = abs(x2 - x1), -abs(y2 - y1)
        sx, sy = (1 if x1 < x2 else -1), (1 if y1 < y2 else -1)
        err = dx + dy
        while True:
            self.dot(x1, y1, c)
            if x1 == x2 and y1 == y2:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x1 += sx
            if e2 <= dx:
                err += dx
                y1 += sy

    def thick(self, x1, y1, x2, y2, c):
        self.line(x1, y1, x2, y2, c)
        self.line(x1 + 1, y1, x2 + 1, y2, c)

    def disc(self, cx, cy, r, c, ring=None):
        for y in range(CELL):
            for x in range(CELL):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if d <= r * r:
                    self.dot(x, y, c)
                if ring and r * r - 2 * r < d <= r * r + r:
                    self.dot(x, y, ring)

    def triangle(self, pts, c):
        (ax, ay), (bx, by), (cx, cy) = pts
        for y in range(CELL):
            for x in range(CELL):
                d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
                d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy)
                d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay)
                neg = d1 < 0 or d2 < 0 or d3 < 0
                pos = d1 > 0 or d2 > 0 or d3 > 0
                if not (neg and pos):
                    self.dot(x, y, c)


def sheet(g, x1=3, y1=1, x2=12, y2=14):
    g.box(x1, y1, x2, y2, PAPER, INK)


def lines_on_sheet(g, x1=5, x2=10, y1=4, y2=11, step=2):
    for y in range(y1, y2 + 1, step):
        g.line(x1, y, x2, y, GREY)


def folder(g):
    g.box(1, 4, 14, 13, YELLOW, INK)
    g.fill(2, 3, 6, 3, INK)


def disk(g):
    g.box(1, 1, 14, 14, BLUE, INK)
    g.box(4, 2, 11, 6, PAPER, INK)
    g.fill(5, 10, 10, 14, GREY)


def printer(g):
    g.box(4, 1, 11, 6, PAPER, INK)
    g.box(1, 6, 14, 11, GREY, INK)
    g.box(4, 10, 11, 14, PAPER, INK)
    g.dot(12, 8, GREEN)


def arrow_right(g, x, c=BLUE):
    g.triangle(((x, 3), (x, 12), (x + 5, 7)), c)


def arrow_left(g, x, c=BLUE):
    g.triangle(((x + 5, 3), (x + 5, 12), (x, 7)), c)


def check(g):
    g.thick(2, 8, 6, 12, GREEN)
    g.thick(6, 12, 13, 3, GREEN)


def cross(g, c=RED):
    g.thick(3, 3, 12, 12, c)
    g.thick(12, 3, 3, 12, c)


def plus(g, c=GREEN):
    g.fill(7, 2, 8, 13, c)
    g.fill(2, 7, 13, 8, c)


def magnifier(g):
    g.disc(6, 6, 4, LIGHT_BLUE, INK)
    g.thick(9, 9, 13, 13, INK)


def pencil(g):
    for i in range(9):
        g.line(3 + i, 12 - i, 5 + i, 12 - i, YELLOW)
    g.line(2, 13, 3, 12, INK)
    g.line(11, 2, 13, 4, RED)


def frame_side(g, side):
    g.frame(2, 2, 13, 13, GREY)
    sides = {"top": (2, 2, 13, 3), "bottom": (2, 12, 13, 13), "left": (2, 2, 3, 13), "right": (12, 2, 13, 13)}
    for name in ([side] if side != "all" else list(sides)):
        g.fill(*sides[name], INK)


def glyph_open(g):
    folder(g)
    g.triangle(((8, 1), (13, 1), (13, 6)), GREEN)


def glyph_export(g):
    sheet(g, 1, 1, 9, 14)
    g.fill(7, 7, 12, 8, GREEN)
    g.triangle(((11, 4), (11, 11), (15, 7)), GREEN)


def glyph_copy(g):
    sheet(g, 1, 1, 9, 10)
    sheet(g, 6, 5, 14, 14)


def glyph_paste(g):
    g.box(2, 2, 11, 14, YELLOW, INK)
    sheet(g, 6, 6, 14, 14)


def glyph_cut(g):
    g.line(4, 1, 10, 10, INK)
    g.line(11, 1, 5, 10, INK)
    g.disc(4, 12, 2, PAPER, INK)
    g.disc(11, 12, 2, PAPER, INK)


def glyph_undo(g, mirror=False):
    pts = [(4, 6), (9, 6), (12, 9), (9, 12), (6, 12)]
    for (a, b), (c, d) in zip(pts, pts[1:]):
        if mirror:
            a, c = 15 - a, 15 - c
        g.thick(a, b, c, d, BLUE)
    tri = ((5, 2), (5, 10), (1, 6)) if not mirror else ((10, 2), (10, 10), (14, 6))
    g.triangle(tri, BLUE)


def glyph_new(g):
    sheet(g)
    g.fill(10, 1, 12, 3, YELLOW)


def glyph_preview(g):
    sheet(g, 1, 1, 10, 14)
    lines_on_sheet(g, 3, 8)
    g.disc(10, 9, 3, LIGHT_BLUE, INK)
    g.thick(12, 12, 14, 14, INK)


def glyph_page_settings(g):
    sheet(g)
    g.frame(5, 3, 10, 12, BLUE)


def glyph_outline(g):
    for y, x in ((2, 2), (6, 5), (10, 5), (13, 8)):
        g.fill(x, y, x + 1, y + 1, BLUE)
        g.line(x + 3, y, 14, y, INK)


def glyph_thumbnails(g):
    for x, y in ((1, 1), (9, 1), (1, 9), (9, 9)):
        g.box(x, y, x + 5, y + 5, PAPER, INK)


def glyph_full_screen(g):
    g.frame(1, 1, 14, 14, INK)
    for a, b, c, d in ((2, 2, 6, 2), (2, 2, 2, 6), (13, 2, 9, 2), (13, 2, 13, 6),
                       (2, 13, 6, 13), (2, 13, 2, 9), (13, 13, 9, 13), (13, 13, 13, 9)):
        g.line(a, b, c, d, BLUE)


def glyph_page_width(g):
    sheet(g, 3, 1, 12, 14)
    g.line(0, 7, 15, 7, BLUE)
    g.triangle(((0, 7), (3, 4), (3, 10)), BLUE)
    g.triangle(((15, 7), (12, 4), (12, 10)), BLUE)


def glyph_whole_page(g):
    g.frame(0, 0, 15, 15, BLUE)
    sheet(g, 4, 2, 11, 13)


def glyph_sigma(g):
    for a, b, c, d in ((3, 2, 12, 2), (3, 2, 8, 7), (8, 7, 3, 13), (3, 13, 12, 13)):
        g.thick(a, b, c, d, INK)


def glyph_percent(g):
    g.disc(4, 4, 2, PAPER, INK)
    g.disc(11, 11, 2, PAPER, INK)
    g.thick(12, 2, 3, 13, INK)


def glyph_word_wrap(g):
    g.line(1, 3, 13, 3, INK)
    g.line(13, 3, 13, 8, INK)
    g.line(13, 8, 5, 8, INK)
    g.triangle(((2, 8), (5, 5), (5, 11)), INK)
    g.line(1, 12, 8, 12, INK)


def glyph_expression(g):
    # "fx"
    g.line(3, 4, 3, 13, INK)
    g.line(3, 4, 6, 3, INK)
    g.line(1, 7, 6, 7, INK)
    g.line(8, 7, 13, 13, BLUE)
    g.line(13, 7, 8, 13, BLUE)


def glyph_shadow(g):
    g.fill(4, 4, 14, 14, GREY)
    g.box(1, 1, 11, 11, PAPER, INK)


def glyph_colour(g):
    g.frame(2, 2, 13, 13, GREY)
    g.fill(1, 12, 14, 14, RED)
    g.line(2, 11, 13, 11, INK)


def glyph_list(g):
    for y in (3, 7, 11):
        g.fill(2, y, 3, y + 1, BLUE)
        g.line(5, y, 13, y, INK)


def glyph_new_category(g):
    folder(g)
    plus(g)


def glyph_variable(g):
    g.box(1, 3, 14, 12, LIGHT_BLUE, INK)
    g.line(4, 5, 6, 10, INK)
    g.line(6, 10, 8, 5, INK)


def glyph_line_object(g):
    g.thick(2, 13, 13, 2, INK)


def glyph_command(g):
    g.box(1, 3, 14, 12, INK, INK)
    g.line(3, 5, 6, 8, GREEN)
    g.line(6, 8, 3, 11, GREEN)
    g.line(8, 11, 12, 11, GREEN)


def glyph_new_page(g):
    sheet(g)
    g.fill(9, 9, 14, 10, GREEN)
    g.fill(11, 7, 12, 12, GREEN)


def glyph_delete_page(g):
    sheet(g)
    g.fill(9, 9, 14, 10, RED)


def glyph_dialog(g):
    g.box(1, 2, 14, 13, PAPER, INK)
    g.fill(2, 3, 13, 4, BLUE)
    g.box(9, 10, 12, 11, GREY, INK)


# --- the object palette: one picture per kind of object ------------------------------------------------

ORANGE = (240, 140, 30, 255)
DARK_GREEN = (20, 110, 40, 255)


def polyline(g, points, c):
    for (a, b), (p, q) in zip(points, points[1:]):
        g.line(a, b, p, q, c)


def bevel(g, x1, y1, x2, y2):
    """A raised grey face: light on the top and left edges, dark on the others."""
    g.box(x1, y1, x2, y2, GREY, INK)
    polyline(g, [(x1 + 1, y2 - 1), (x1 + 1, y1 + 1), (x2 - 1, y1 + 1)], PAPER)


def letter_a(g, x, y, c=INK):
    """A 5 x 7 capital A with its top at (x + 2, y)."""
    g.line(x, y + 6, x + 2, y, c)
    g.line(x + 4, y + 6, x + 2, y, c)
    g.line(x + 1, y + 4, x + 3, y + 4, c)


def glyph_text(g):
    sheet(g, 1, 1, 14, 14)
    g.fill(3, 3, 12, 4, BLUE)
    g.fill(7, 4, 8, 11, BLUE)


def glyph_picture(g):
    g.box(1, 2, 14, 13, LIGHT_BLUE, INK)
    g.disc(10, 5, 1, YELLOW)
    g.triangle(((2, 12), (6, 6), (10, 12)), GREEN)
    g.triangle(((7, 12), (10, 8), (13, 12)), DARK_GREEN)


def glyph_subreport(g):
    sheet(g, 1, 1, 10, 12)
    sheet(g, 5, 4, 14, 15)
    g.fill(7, 7, 12, 7, BLUE)
    g.fill(7, 10, 12, 10, BLUE)
    g.fill(7, 13, 10, 13, BLUE)


def glyph_plain_line(g):
    g.fill(1, 7, 14, 8, INK)


def glyph_draw(g):
    g.box(1, 6, 8, 13, LIGHT_BLUE, INK)
    g.disc(10, 5, 4, YELLOW, INK)
    g.triangle(((8, 14), (12, 8), (15, 14)), GREEN)


def glyph_diagonal(g, start=False, end=False):
    g.thick(3, 12, 12, 3, INK)
    if end:
        g.triangle(((14, 1), (8, 3), (12, 7)), RED)
    if start:
        g.triangle(((1, 14), (7, 12), (3, 8)), RED)


def glyph_rectangle(g):
    g.box(2, 3, 13, 12, LIGHT_BLUE, INK)


def glyph_round_rectangle(g):
    g.box(2, 3, 13, 12, LIGHT_BLUE, INK)
    for x, y in ((2, 3), (13, 3), (2, 12), (13, 12)):
        g.dot(x, y, (0, 0, 0, 0))
    for x, y, dx, dy in ((3, 4, 1, 1), (12, 4, -1, 1), (3, 11, 1, -1), (12, 11, -1, -1)):
        g.dot(x, y, INK)


def glyph_ellipse(g):
    for y in range(16):
        for x in range(16):
            d = ((x - 7.5) / 6.5) ** 2 + ((y - 7.5) / 5) ** 2
            if d <= 1:
                g.dot(x, y, LIGHT_BLUE if d < 0.7 else INK)


def glyph_triangle(g):
    g.triangle(((1, 13), (7, 2), (14, 13)), INK)
    g.triangle(((3, 12), (7, 5), (12, 12)), LIGHT_BLUE)


def glyph_diamond(g):
    g.triangle(((7, 1), (1, 7), (14, 7)), INK)
    g.triangle(((7, 14), (1, 7), (14, 7)), INK)
    g.triangle(((7, 3), (3, 7), (12, 7)), LIGHT_BLUE)
    g.triangle(((7, 12), (3, 7), (12, 7)), LIGHT_BLUE)


def glyph_label(g):
    letter_a(g, 1, 4)
    polyline(g, [(7, 3), (7, 10), (9, 10), (10, 9), (10, 7), (9, 6), (7, 6)], INK)
    g.fill(1, 13, 14, 13, GREY)


def glyph_edit(g):
    g.box(0, 4, 15, 11, PAPER, INK)
    # The caret.
    g.line(3, 6, 3, 9, BLUE)
    g.line(2, 6, 4, 6, BLUE)
    g.line(2, 9, 4, 9, BLUE)
    g.fill(6, 8, 11, 8, GREY)


def glyph_memo_control(g):
    g.box(0, 1, 15, 14, PAPER, INK)
    g.box(12, 1, 15, 14, GREY, INK)
    g.fill(13, 3, 14, 6, PAPER)
    for y in (4, 7, 10):
        g.line(2, y, 10, y, BLUE)


def glyph_button(g):
    bevel(g, 0, 3, 15, 12)
    g.fill(4, 7, 11, 8, INK)


def glyph_check_box(g):
    g.box(1, 1, 14, 14, PAPER, INK)
    g.thick(3, 8, 6, 11, GREEN)
    g.thick(6, 11, 11, 4, GREEN)


def glyph_radio(g):
    g.disc(7, 7, 6, PAPER, INK)
    g.disc(7, 7, 2, BLUE)


def glyph_list_box(g):
    g.box(0, 1, 15, 14, PAPER, INK)
    g.fill(1, 6, 14, 8, BLUE)
    for y in (3, 7, 11):
        g.line(3, y, 11, y, PAPER if y == 7 else INK)


def glyph_combo_box(g):
    g.box(0, 4, 15, 11, PAPER, INK)
    g.box(10, 4, 15, 11, GREY, INK)
    g.triangle(((11, 7), (14, 7), (12, 9)), INK)
    g.fill(2, 7, 7, 8, BLUE)


def glyph_barcode(g):
    x = 1
    for w in (1, 1, 2, 1, 2, 1, 1):
        g.fill(x, 2, x + w - 1, 13, INK)
        x += w + 1


def glyph_chart(g):
    g.line(1, 1, 1, 14, INK)
    g.line(1, 14, 14, 14, INK)
    g.fill(3, 8, 5, 13, BLUE)
    g.fill(7, 4, 9, 13, RED)
    g.fill(11, 10, 13, 13, GREEN)


def glyph_system_text(g):
    sheet(g, 1, 1, 14, 14)
    # "[ ]" with a dot: a value the system fills in.
    polyline(g, [(5, 4), (4, 4), (4, 11), (5, 11)], BLUE)
    polyline(g, [(10, 4), (11, 4), (11, 11), (10, 11)], BLUE)
    g.fill(7, 7, 8, 8, RED)


def glyph_gradient(g):
    for x in range(1, 15):
        t = (x - 1) / 13
        c = tuple(int(a + (b - a) * t) for a, b in zip(BLUE[:3], PAPER[:3])) + (255,)
        g.fill(x, 2, x, 13, c)
    g.frame(1, 2, 14, 13, INK)


def glyph_cross_tab(g, data=False):
    g.box(0, 1, 15, 14, PAPER, INK)
    g.fill(1, 2, 14, 4, LIGHT_BLUE)
    g.fill(1, 2, 4, 13, LIGHT_BLUE)
    for y in (5, 9):
        g.line(0, y, 15, y, INK)
    for x in (5, 10):
        g.line(x, 1, x, 14, INK)
    if data:
        g.box(8, 7, 15, 15, YELLOW, INK)
        g.line(9, 9, 14, 9, INK)


def glyph_group_box(g):
    g.frame(1, 4, 14, 14, INK)
    g.fill(3, 4, 9, 4, (0, 0, 0, 0))
    g.fill(3, 2, 9, 6, (0, 0, 0, 0))
    g.fill(4, 3, 8, 5, BLUE)


def glyph_panel(g):
    bevel(g, 1, 2, 14, 13)
    polyline(g, [(3, 12), (13, 12), (13, 4)], INK)


def glyph_date_edit(g):
    g.box(1, 2, 14, 14, PAPER, INK)
    g.fill(2, 3, 13, 5, RED)
    g.fill(4, 1, 4, 3, INK)
    g.fill(11, 1, 11, 3, INK)
    for y in (7, 10, 13):
        for x in (3, 6, 9, 12):
            if y < 13 or x < 9:
                g.dot(x, y, INK)
    g.fill(8, 9, 10, 11, BLUE)



# --- the designer's tool bars: text, frames, arrangement, grid and the script ------------------------------


def letter_bold_b(g):
    g.fill(4, 2, 5, 13, INK)
    g.fill(6, 2, 9, 3, INK)
    g.fill(6, 7, 10, 8, INK)
    g.fill(6, 12, 10, 13, INK)
    g.fill(10, 3, 11, 6, INK)
    g.fill(11, 8, 12, 11, INK)


def letter_italic_i(g):
    g.fill(7, 2, 12, 2, INK)
    g.fill(3, 13, 8, 13, INK)
    g.thick(9, 3, 6, 12, INK)


def letter_underline_u(g):
    g.fill(3, 2, 4, 9, INK)
    g.fill(10, 2, 11, 9, INK)
    g.fill(5, 10, 9, 11, INK)
    g.dot(4, 10, INK)
    g.dot(10, 10, INK)
    g.fill(2, 13, 12, 14, BLUE)


def glyph_font(g):
    # Two letters of different size: the font dialog.
    letter_a(g, 1, 7)
    g.line(6, 13, 10, 1, BLUE)
    g.line(10, 1, 14, 13, BLUE)
    g.line(8, 9, 12, 9, BLUE)


def glyph_highlight(g):
    # A marker pen over a yellow stroke.
    g.fill(1, 11, 14, 14, YELLOW)
    g.triangle(((4, 10), (11, 3), (13, 5)), INK)
    g.triangle(((4, 10), (6, 12), (13, 5)), INK)
    g.line(3, 11, 4, 12, INK)


def glyph_rotate(g):
    # "A" standing on its side with a turning arrow.
    g.line(2, 13, 8, 11, INK)
    g.line(2, 13, 4, 7, INK)
    g.line(3, 10, 6, 12, INK)
    polyline(g, [(9, 13), (12, 12), (13, 9), (13, 6), (11, 3), (8, 2)], BLUE)
    g.triangle(((8, 0), (8, 4), (5, 2)), BLUE)


def text_lines(g, align):
    for i, y in enumerate((2, 5, 8, 11, 14)):
        full = align == "block" or i % 2 == 0
        length = 13 if full else 8
        x1 = {"left": 1, "centre": 1 + (13 - length) // 2, "right": 14 - length, "block": 1}[align]
        g.fill(x1, y, x1 + length - 1, y, INK)


def vertical_text(g, where):
    g.frame(1, 1, 14, 14, GREY)
    y = {"top": 3, "middle": 6, "bottom": 9}[where]
    for dy, (x1, x2) in enumerate(((3, 12), (5, 10))):
        g.fill(x1, y + dy * 3, x2, y + dy * 3 + 1, INK)


def glyph_fill_colour(g):
    # A tipped bucket pouring onto a red bar.
    g.triangle(((2, 6), (7, 1), (12, 6)), PAPER)
    polyline(g, [(2, 6), (7, 1), (12, 6), (7, 11), (2, 6)], INK)
    g.fill(12, 6, 13, 9, RED)
    g.fill(0, 12, 15, 15, RED)


def glyph_frame_colour(g):
    g.frame(2, 1, 13, 10, INK)
    g.frame(3, 2, 12, 9, INK)
    g.fill(0, 12, 15, 15, RED)


def glyph_frame_style(g):
    g.fill(1, 2, 14, 3, INK)
    for x in range(1, 15, 4):
        g.fill(x, 7, x + 2, 8, INK)
    for x in range(1, 15, 2):
        g.dot(x, 12, INK)


def objects_aligned(g, side):
    """Three boxes of different size lined up at one side; the line they meet is blue."""
    horizontal = side in ("left", "centre", "right")
    sizes = (10, 6, 8)
    for i, size in enumerate(sizes):
        a = 1 + i * 5
        if side in ("left", "top"):
            b1 = 2
        elif side in ("right", "bottom"):
            b1 = 14 - size
        else:
            b1 = 8 - size // 2
        box = (b1, a, b1 + size - 1, a + 3) if horizontal else (a, b1, a + 3, b1 + size - 1)
        g.box(*box, LIGHT_BLUE, INK)
    at = {"left": 1, "top": 1, "right": 14, "bottom": 14, "centre": 7, "middle": 7}[side]
    if horizontal:
        g.line(at, 0, at, 15, BLUE)
    else:
        g.line(0, at, 15, at, BLUE)


def glyph_spacing(g, horizontal):
    """Three boxes at equal distances, with the distances marked."""
    for i in range(3):
        a = i * 6
        g.box(*((a, 4, a + 3, 11) if horizontal else (4, a, 11, a + 3)), LIGHT_BLUE, INK)
    for i in range(2):
        a = i * 6 + 4
        if horizontal:
            g.line(a, 13, a + 1, 13, RED)
        else:
            g.line(13, a, 13, a + 1, RED)


def glyph_centre_in_band(g, horizontal):
    """A box centred in its band, with arrows from both sides."""
    if horizontal:
        g.frame(0, 3, 15, 12, GREY)
        g.box(6, 5, 9, 10, LIGHT_BLUE, INK)
        g.triangle(((1, 5), (1, 10), (4, 7)), BLUE)
        g.triangle(((14, 5), (14, 10), (11, 7)), BLUE)
    else:
        g.frame(3, 0, 12, 15, GREY)
        g.box(5, 6, 10, 9, LIGHT_BLUE, INK)
        g.triangle(((5, 1), (10, 1), (7, 4)), BLUE)
        g.triangle(((5, 14), (10, 14), (7, 11)), BLUE)


def glyph_same_size(g, horizontal):
    """Two boxes of the same length under a measure with arrows at both ends."""
    if horizontal:
        g.line(1, 2, 14, 2, RED)
        g.line(1, 0, 1, 4, RED)
        g.line(14, 0, 14, 4, RED)
        g.box(1, 6, 14, 9, LIGHT_BLUE, INK)
        g.box(1, 11, 14, 14, LIGHT_BLUE, INK)
    else:
        g.line(2, 1, 2, 14, RED)
        g.line(0, 1, 4, 1, RED)
        g.line(0, 14, 4, 14, RED)
        g.box(6, 1, 9, 14, LIGHT_BLUE, INK)
        g.box(11, 1, 14, 14, LIGHT_BLUE, INK)


def grid_dots(g):
    for y in range(1, 16, 3):
        for x in range(1, 16, 3):
            g.dot(x, y, GREY)


def glyph_show_grid(g):
    for a in range(1, 16, 4):
        g.line(a, 0, a, 15, GREY)
        g.line(0, a, 15, a, GREY)
    g.fill(6, 6, 8, 8, BLUE)


def glyph_align_to_grid(g):
    # A box whose corner sits on a grid point, with a magnet-like pull towards it.
    grid_dots(g)
    g.box(4, 4, 12, 10, LIGHT_BLUE, INK)
    g.fill(3, 3, 5, 5, RED)


def glyph_set_to_grid(g):
    # A box snapped to the grid on all four sides.
    grid_dots(g)
    g.box(4, 4, 13, 13, LIGHT_BLUE, INK)
    for x, y in ((4, 4), (13, 4), (4, 13), (13, 13)):
        g.dot(x, y, RED)


def glyph_group(g):
    g.frame(0, 0, 15, 15, BLUE)
    g.box(2, 2, 8, 7, LIGHT_BLUE, INK)
    g.box(6, 9, 13, 13, YELLOW, INK)


def glyph_ungroup(g):
    for x in range(0, 16, 3):
        g.dot(x, 0, GREY)
        g.dot(x, 15, GREY)
        g.dot(0, x, GREY)
        g.dot(15, x, GREY)
    g.box(1, 1, 6, 6, LIGHT_BLUE, INK)
    g.box(9, 9, 14, 14, YELLOW, INK)
    g.line(8, 7, 7, 8, RED)


def glyph_order(g, front):
    # The chosen object is the blue one: in front of the other, or behind it.
    g.box(1, 1, 9, 9, GREY if front else LIGHT_BLUE, INK)
    g.box(6, 6, 14, 14, LIGHT_BLUE if front else PAPER, INK)


def glyph_select(g):
    # The mouse pointer.
    g.triangle(((3, 1), (3, 13), (11, 9)), INK)
    g.triangle(((4, 4), (4, 11), (9, 9)), PAPER)
    g.thick(7, 10, 9, 14, INK)


def glyph_band(g):
    # A page with a coloured stripe across it and a plus.
    sheet(g, 1, 1, 12, 14)
    g.fill(2, 5, 11, 8, YELLOW)
    g.line(2, 5, 11, 5, INK)
    g.line(2, 8, 11, 8, INK)
    g.fill(12, 11, 15, 12, GREEN)
    g.fill(13, 10, 14, 13, GREEN)


def glyph_run(g):
    g.triangle(((4, 2), (4, 13), (12, 7)), GREEN)
    polyline(g, [(4, 2), (12, 7), (4, 13), (4, 2)], DARK_GREEN)


def glyph_dot_matrix_text(g):
    # A capital A made of printer dots, every second pixel.
    rows = ("01110", "10001", "10001", "11111", "10001", "10001")
    for y, row in enumerate(rows):
        for x, bit in enumerate(row):
            if bit == "1":
                g.dot(3 + 2 * x, 2 + 2 * y, INK)
    g.fill(1, 15, 14, 15, GREY)


def glyph_run_to_cursor(g):
    g.triangle(((2, 2), (2, 13), (9, 7)), GREEN)
    g.fill(11, 2, 12, 13, INK)
    g.fill(10, 2, 13, 2, INK)
    g.fill(10, 13, 13, 13, INK)


def glyph_step(g):
    # A bent arrow over a line of code: one line at a time.
    g.fill(1, 12, 14, 13, GREY)
    polyline(g, [(2, 9), (2, 4), (9, 4)], BLUE)
    polyline(g, [(3, 9), (3, 5), (9, 5)], BLUE)
    g.triangle(((9, 1), (9, 8), (13, 4)), BLUE)


def glyph_stop(g):
    g.box(3, 3, 12, 12, RED, INK)


def glyph_breakpoint(g):
    g.fill(1, 3, 14, 3, GREY)
    g.fill(1, 12, 14, 12, GREY)
    g.disc(7, 7, 4, RED, INK)


def glyph_evaluate(g):
    # "x =" and a question mark: the value of an expression.
    g.line(1, 3, 5, 8, INK)
    g.line(5, 3, 1, 8, INK)
    g.fill(7, 4, 10, 4, INK)
    g.fill(7, 7, 10, 7, INK)
    polyline(g, [(11, 10), (12, 9), (14, 9), (15, 10), (15, 11), (13, 12), (13, 13)], BLUE)
    g.dot(13, 15, BLUE)


def glyph_styles(g):
    # Three lines in three looks.
    g.fill(1, 2, 14, 4, BLUE)
    g.fill(1, 7, 10, 8, RED)
    g.line(1, 12, 12, 12, INK)
    g.line(1, 13, 12, 13, GREY)


def glyph_report_data(g):
    # A data cylinder: a light body between an open top and a rounded bottom.
    g.fill(2, 3, 13, 12, LIGHT_BLUE)
    for y in range(16):
        for x in range(16):
            top = ((x - 7.5) / 5.5) ** 2 + ((y - 3) / 2) ** 2
            bottom = ((x - 7.5) / 5.5) ** 2 + ((y - 12) / 2) ** 2
            if top <= 0.6:
                g.dot(x, y, PAPER)
            elif top <= 1.2 or (y >= 12 and 0.6 < bottom <= 1.2):
                g.dot(x, y, INK)
            elif y > 12 and bottom <= 0.6:
                g.dot(x, y, LIGHT_BLUE)
    g.line(2, 3, 2, 12, INK)
    g.line(13, 3, 13, 12, INK)


def glyph_edit_entry(g):
    sheet(g, 1, 1, 10, 14)
    lines_on_sheet(g, 3, 8)
    for i in range(7):
        g.line(6 + i, 13 - i, 8 + i, 13 - i, YELLOW)
    g.line(5, 14, 6, 13, INK)
    g.line(12, 6, 14, 8, RED)


def glyph_default(g):
    sheet(g)
    lines_on_sheet(g)


# Cells named by the tool bars and dialogs, by (row, column).
GLYPHS = {
    (0, 1): glyph_open, (0, 2): disk, (0, 5): glyph_line_object, (0, 6): glyph_copy, (0, 7): glyph_paste,
    (2, 1): glyph_command, (2, 5): glyph_word_wrap,
    (3, 2): lambda g: frame_side(g, "top"), (3, 3): lambda g: frame_side(g, "bottom"),
    (3, 4): lambda g: frame_side(g, "left"), (3, 5): lambda g: frame_side(g, "right"),
    (3, 6): lambda g: frame_side(g, "all"), (3, 7): lambda g: g.frame(2, 2, 13, 13, GREY),
    (3, 9): glyph_colour,
    (4, 0): glyph_new, (4, 1): glyph_open, (4, 2): disk, (4, 3): glyph_preview, (4, 4): glyph_cut,
    (4, 5): glyph_copy, (4, 6): glyph_paste, (4, 7): glyph_undo, (4, 8): lambda g: glyph_undo(g, True),
    (5, 1): cross, (5, 2): glyph_percent, (5, 3): glyph_new_page, (5, 4): glyph_delete_page,
    (5, 5): glyph_page_settings,
    (6, 0): glyph_variable, (6, 5): glyph_sigma,
    (7, 0): glyph_dialog, (7, 1): glyph_shadow, (7, 8): glyph_thumbnails,
    (8, 2): lambda g: cross(g, GREY), (8, 7): plus,
    (11, 3): glyph_expression,
    (17, 9): glyph_export,
    (18, 5): lambda g: (g.fill(3, 3, 4, 12, BLUE), arrow_left(g, 6)),
    (18, 6): lambda g: arrow_left(g, 5), (18, 7): lambda g: arrow_right(g, 5),
    (18, 8): lambda g: (arrow_right(g, 4), g.fill(11, 3, 12, 12, BLUE)),
    (19, 4): glyph_page_settings, (19, 5): printer, (19, 6): glyph_outline, (19, 8): pencil,
    (19, 9): glyph_full_screen,
    (20, 2): glyph_new_category, (21, 0): check, (21, 2): cross,
    (23, 5): glyph_page_width, (23, 6): glyph_whole_page,
}
# The object palette's cells, by the image numbers its entries are registered with (ten to a row).
PALETTE = {
    102: glyph_text, 103: glyph_picture, 104: glyph_subreport, 105: glyph_plain_line, 106: glyph_draw,
    107: glyph_diagonal, 108: glyph_rectangle, 109: glyph_round_rectangle, 110: glyph_ellipse,
    111: glyph_triangle, 112: glyph_label, 113: glyph_edit, 114: glyph_memo_control, 115: glyph_button,
    116: glyph_check_box, 117: glyph_radio, 118: glyph_list_box, 119: glyph_combo_box, 123: glyph_barcode,
    125: glyph_chart, 131: glyph_diamond, 132: glyph_system_text, 141: glyph_gradient,
    142: glyph_cross_tab, 143: glyph_group_box, 144: glyph_panel, 145: glyph_date_edit,
    149: lambda g: glyph_cross_tab(g, True), 150: lambda g: glyph_diagonal(g, end=True),
    151: lambda g: glyph_diagonal(g, start=True), 152: lambda g: glyph_diagonal(g, True, True),
}
# The palette owns its cells: the menu entries that name them too show the object's picture.
GLYPHS.update({(n // PER_ROW, n % PER_ROW): f for n, f in PALETTE.items()})
# The designer's tool bars and menus, by image number.
DESIGNER = {
    88: glyph_ungroup, 89: glyph_group,
    90: letter_bold_b, 91: letter_italic_i, 92: letter_underline_u, 93: glyph_font, 94: glyph_highlight,
    95: glyph_rotate, 96: lambda g: text_lines(g, "left"), 97: lambda g: text_lines(g, "centre"),
    98: lambda g: text_lines(g, "right"), 99: lambda g: text_lines(g, "block"),
    100: lambda g: vertical_text(g, "top"), 101: lambda g: vertical_text(g, "middle"),
    153: lambda g: vertical_text(g, "bottom"),
    154: glyph_fill_colour, 155: glyph_frame_colour, 156: glyph_frame_style, 157: glyph_band,
    160: lambda g: objects_aligned(g, "left"), 161: lambda g: objects_aligned(g, "centre"),
    162: lambda g: objects_aligned(g, "right"), 163: lambda g: objects_aligned(g, "top"),
    164: lambda g: objects_aligned(g, "middle"), 165: lambda g: objects_aligned(g, "bottom"),
    166: lambda g: glyph_spacing(g, True), 167: lambda g: glyph_spacing(g, False),
    168: lambda g: glyph_centre_in_band(g, True), 169: lambda g: glyph_centre_in_band(g, False),
    170: lambda g: glyph_same_size(g, True), 171: lambda g: glyph_same_size(g, False),
    172: glyph_show_grid, 173: glyph_align_to_grid, 174: glyph_set_to_grid,
    175: lambda g: glyph_order(g, True), 176: lambda g: glyph_order(g, False), 177: glyph_select,
    158: glyph_run, 159: glyph_dot_matrix_text, 178: glyph_report_data,
    180: glyph_run_to_cursor, 181: glyph_step, 182: glyph_stop, 183: glyph_breakpoint, 184: glyph_evaluate,
    189: glyph_styles, 68: glyph_edit_entry,
}
assert not set(DESIGNER) & set(PALETTE)
assert not {(n // PER_ROW, n % PER_ROW) for n in DESIGNER} & set(GLYPHS)
GLYPHS.update({(n // PER_ROW, n % PER_ROW): f for n, f in DESIGNER.items()})
# Row 4, column 0 is named twice: the designer's "new report" and the frame editor's style button.


def draw_all():
    # 26 full rows; the two pixel lines below them stay transparent.
    for row in range(HEIGHT // CELL):
        for col in range(PER_ROW):
            GLYPHS.get((row, col), glyph_default)(Cell(row, col))


def write_png(path):
    raw = b"".join(b"\x00" + bytes(pixels[y * WIDTH * 4:(y + 1) * WIDTH * 4]) for y in range(HEIGHT))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    draw_all()
    write_png(sys.argv[1] if len(sys.argv) > 1 else "core/platform/res/buttons.png")
