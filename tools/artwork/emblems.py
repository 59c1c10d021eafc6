"""The Eye of Horus with its pupil glow and halo, and the brand mark."""

import math

import numpy as np

from artlib import (Canvas, cairo_mask, emboss_normals, falloff, hexrgb, lambert, length, mix,
                    pre_cool, saturate, smoothstep, specular)

GOLD = hexrgb("C9A63C")
BRIGHT_GOLD = hexrgb("F2C94C")
BRONZE = hexrgb("634D26")

EYE_W, EYE_H = 470, 370
PUPIL = (196.0, 160.0)  # the pupil centre, shared by the eye and its glow
IRIS_R = 44.0


def _gold_relief(cv, mask, base=BRIGHT_GOLD, depth=3.0):
    """Shades a coverage mask as polished gold relief lit from the upper left."""
    nrm = emboss_normals(mask, max(1, int(round(2.0 * cv.scale))), depth * cv.scale)
    light = lambert(nrm)
    shade = base * (0.5 + 0.62 * light)[..., None]
    shade = shade + (0.5 * specular(nrm, 4))[..., None] * np.array([1.0, 0.96, 0.82])
    return np.clip(shade, 0.0, 1.0)


# --------------------------------------------------------------------------------------------
# Eye of Horus


def _upper_lid(ctx):
    ctx.move_to(74, 180)
    ctx.curve_to(118, 118, 250, 84, 332, 166)


def _lower_lid(ctx):
    ctx.move_to(332, 166)
    ctx.curve_to(272, 226, 142, 236, 74, 180)


def _almond(ctx):
    ctx.move_to(74, 180)
    ctx.curve_to(118, 118, 250, 84, 332, 166)
    ctx.curve_to(272, 226, 142, 236, 74, 180)
    ctx.close_path()


def _brow(ctx):
    ctx.move_to(78, 104)
    ctx.curve_to(140, 50, 270, 36, 446, 52)
    ctx.line_to(446, 76)
    ctx.curve_to(280, 62, 160, 70, 90, 112)
    ctx.close_path()


def _cosmetic_line(ctx):
    ctx.move_to(328, 166)
    ctx.line_to(446, 166)


def _teardrop(ctx):
    ctx.move_to(168, 214)
    ctx.curve_to(170, 248, 162, 282, 156, 312)


def _spiral(ctx):
    ctx.move_to(226, 214)
    ctx.curve_to(234, 266, 276, 330, 352, 330)
    cx, cy, r0 = 352.0, 292.0, 38.0
    turns = 1.45
    steps = 120
    for i in range(1, steps + 1):
        t = i / steps
        angle = math.pi / 2 - t * turns * 2.0 * math.pi
        radius = r0 * (1.0 - 0.7 * t)
        ctx.line_to(cx + radius * math.cos(angle), cy + radius * math.sin(angle))


def _eye_lines(ctx, width):
    ctx.set_line_width(width)
    ctx.set_line_cap(1)  # round
    ctx.set_line_join(1)
    _upper_lid(ctx)
    ctx.stroke()
    _lower_lid(ctx)
    ctx.stroke()
    ctx.set_line_cap(0)  # butt: the cosmetic line ends square
    _cosmetic_line(ctx)
    ctx.stroke()
    ctx.set_line_cap(1)
    _teardrop(ctx)
    ctx.stroke()
    _spiral(ctx)
    ctx.stroke()
    ctx.arc(PUPIL[0], PUPIL[1], IRIS_R, 0, 2 * math.pi)
    ctx.stroke()


def eye():
    cv = Canvas(EYE_W, EYE_H, 1.0)
    X, Y = cv.X, cv.Y

    sclera = cairo_mask(cv, lambda ctx: (_almond(ctx), ctx.fill()))
    iris = cairo_mask(cv, lambda ctx: (ctx.arc(PUPIL[0], PUPIL[1], IRIS_R, 0, 2 * math.pi),
                                       ctx.fill())) * sclera

    def brow_under(ctx):
        _brow(ctx)
        ctx.set_line_width(6.0)
        ctx.set_line_join(1)
        ctx.fill_preserve()
        ctx.stroke()

    def drop(ctx, radius):
        ctx.arc(156, 316, radius, 0, 2 * math.pi)
        ctx.fill()

    under = np.maximum.reduce([
        cairo_mask(cv, lambda ctx: _eye_lines(ctx, 16.0)),
        cairo_mask(cv, brow_under),
        cairo_mask(cv, lambda ctx: drop(ctx, 13.0)),
    ])
    gold = np.maximum.reduce([
        cairo_mask(cv, lambda ctx: _eye_lines(ctx, 10.0)),
        cairo_mask(cv, lambda ctx: (_brow(ctx), ctx.fill())),
        cairo_mask(cv, lambda ctx: drop(ctx, 10.0)),
    ])

    # Sclera: very dark, a little lighter towards the iris.
    dx, dy = X - PUPIL[0], Y - PUPIL[1]
    r = length(dx, dy)
    sclera_col = mix(hexrgb("17130D"), hexrgb("0B0907"), smoothstep(IRIS_R, 150.0, r))
    cv.over(sclera_col, 0.94 * sclera)

    # Iris: dark with faint radial fibres and a darker pupil.
    safe = np.where(r > 1e-9, r, 1.0)
    ux, uy = dx / safe, dy / safe
    fibres = ux.copy()
    # cos(24 angle) from repeated doubling of the unit vector (plain arithmetic)
    cre, cim = ux, uy
    for _ in range(3):
        cre, cim = cre * cre - cim * cim, 2.0 * cre * cim
    c8re, c8im = cre, cim
    c24re = c8re * (c8re * c8re - c8im * c8im) - c8im * (2.0 * c8re * c8im)
    fibres = saturate(c24re) ** 4 * smoothstep(20.0, 30.0, r) * (1.0 - smoothstep(36.0, 44.0, r))
    iris_col = hexrgb("1A140C") + (0.16 * fibres)[..., None] * GOLD
    iris_col = mix(iris_col, hexrgb("070504"), 1.0 - smoothstep(17.0, 21.0, r))
    cv.over(iris_col, iris)

    cv.over(BRONZE * 0.85, under)
    cv.over(_gold_relief(cv, gold), gold)
    return cv.to_rgba8()


def pupil_glow(scale):
    cv = Canvas(int(EYE_W * scale), int(EYE_H * scale), scale)
    r = length(cv.X - PUPIL[0], cv.Y - PUPIL[1])
    inner = smoothstep(0.0, IRIS_R, r)
    outer_t = saturate((r - IRIS_R) / (1.2 * IRIS_R))
    alpha = np.where(r < IRIS_R, 1.0 - (1.0 - 160.0 / 255.0) * inner,
                     (160.0 / 255.0) * (1.0 - outer_t) ** 2)
    alpha = np.where(r < 2.2 * IRIS_R, alpha, 0.0)
    colour = mix(hexrgb("FFF3C8"), hexrgb("FFC84A"), inner)
    cv.over(colour, alpha)
    return cv.to_rgba8()


# --------------------------------------------------------------------------------------------
# Halo behind the eye


def halo(scale):
    n = 1000
    cv = Canvas(int(n * scale), int(n * scale), scale)
    X, Y = cv.X - n / 2, cv.Y - n / 2
    r = length(X, Y)
    R = 0.48 * n
    u = r / R
    # Twenty soft rays: cos(20 angle) by powers of the unit vector.
    safe = np.where(r > 1e-9, r, 1.0)
    bre, bim = X / safe, Y / safe
    p4re, p4im = bre, bim
    for _ in range(2):
        p4re, p4im = p4re * p4re - p4im * p4im, 2.0 * p4re * p4im
    p5re, p5im = p4re * bre - p4im * bim, p4re * bim + p4im * bre
    p10re, p10im = p5re * p5re - p5im * p5im, 2.0 * p5re * p5im
    p20re = p10re * p10re - p10im * p10im
    rays = saturate(0.5 + 0.5 * p20re) ** 3 * smoothstep(0.15, 0.45, u) * (1.0 - smoothstep(0.6, 0.98, u))
    body = falloff(u, 1.0, 3)
    alpha = np.clip(0.92 * body + 0.1 * rays * falloff(u, 1.0, 1), 0.0, 1.0)
    colour = mix(hexrgb("FFE9A8"), hexrgb("E0A53A"), smoothstep(0.0, 0.62, u))
    cv.over(colour, alpha)
    return cv.to_rgba8(regrade=pre_cool)


# --------------------------------------------------------------------------------------------
# Brand mark: a triode valve with a Z for its plate and grid


def _mark_paths(ctx, width, pins_width):
    ctx.set_line_join(0)  # mitre
    ctx.set_line_cap(1)
    ctx.set_line_width(width)
    # Envelope: a dome on straight sides, rounded at the base.
    ctx.move_to(24, 178)
    ctx.line_to(24, 70)
    ctx.arc(80, 70, 56, math.pi, 2 * math.pi)
    ctx.line_to(136, 178)
    ctx.arc(122, 178, 14, 0, math.pi / 2)
    ctx.line_to(38, 192)
    ctx.arc(38, 178, 14, math.pi / 2, math.pi)
    ctx.close_path()
    ctx.stroke()
    # The Z: plate, grid and cathode in one stroke.
    ctx.set_line_cap(2)  # square
    ctx.move_to(52, 86)
    ctx.line_to(108, 86)
    ctx.line_to(54, 158)
    ctx.line_to(108, 158)
    ctx.stroke()
    # Base and pins.
    ctx.set_line_cap(1)
    ctx.move_to(46, 207)
    ctx.line_to(114, 207)
    ctx.stroke()
    ctx.set_line_width(pins_width)
    for x in (56, 80, 104):
        ctx.move_to(x, 214)
        ctx.line_to(x, 238)
        ctx.stroke()


def zeq_mark(scale):
    w, h = 160, 251
    cv = Canvas(int(w * scale), int(h * scale) + (1 if scale == 2 else 0), scale, 0.0,
                0.5 if scale == 2 else 0.0)
    under = cairo_mask(cv, lambda ctx: _mark_paths(ctx, 22.0, 20.0))
    gold = cairo_mask(cv, lambda ctx: _mark_paths(ctx, 16.0, 14.0))
    cv.over(BRONZE, under)
    cv.over(_gold_relief(cv, gold, depth=4.0), gold)
    return cv.to_rgba8(regrade=pre_cool)
