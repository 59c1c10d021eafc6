"""The pedal's body and the large background pieces: enclosure, galaxy plate, sweep, well and
the two frame ornaments."""

import math

import numpy as np

from artlib import (Canvas, Rng, bump, cairo_mask, cover, falloff, fbm, hexrgb, lattice,
                    length, mix, normalize3, saturate, sd_round_rect, smoothstep, KEY)

DESIGN_W, DESIGN_H = 1288, 796

GOLD = hexrgb("C9A63C")
BRIGHT_GOLD = hexrgb("F2C94C")
BRONZE = hexrgb("634D26")
GLOW = hexrgb("FCD965")
SPARK = hexrgb("FFF6DC")


# --------------------------------------------------------------------------------------------
# Enclosure: warm near-black hammertone powder coat with a bevelled rim


def _hammertone_slopes(X, Y, cell, seed):
    """Slopes of a hammered surface: overlapping shallow dents, one per jittered cell point,
    flattened where two dents meet so the ridges stay soft."""
    gx, gy = X / cell, Y / cell
    cx, cy = np.floor(gx).astype(np.int64), np.floor(gy).astype(np.int64)
    best = np.full(X.shape, 1e9)
    second = np.full(X.shape, 1e9)
    vx = np.zeros_like(X)
    vy = np.zeros_like(X)
    for j in (-1, 0, 1):
        for i in (-1, 0, 1):
            nx, ny = cx + i, cy + j
            px = nx + 0.12 + 0.76 * lattice(nx, ny, seed)
            py = ny + 0.12 + 0.76 * lattice(nx, ny, seed + 7)
            dx, dy = gx - px, gy - py
            d2 = dx * dx + dy * dy
            closer = d2 < best
            second = np.where(closer, best, np.minimum(second, d2))
            vx = np.where(closer, dx, vx)
            vy = np.where(closer, dy, vy)
            best = np.where(closer, d2, best)
    edge = np.sqrt(second) - np.sqrt(best)
    soften = smoothstep(0.0, 0.22, edge)
    return vx * soften, vy * soften


def enclosure(scale):
    cv = Canvas(int(DESIGN_W * scale), int(DESIGN_H * scale), scale)
    X, Y = cv.X, cv.Y
    cx, cy = DESIGN_W / 2, DESIGN_H / 2
    corner = 13.0

    def sd(x, y):
        return sd_round_rect(x, y, cx, cy, DESIGN_W / 2, DESIGN_H / 2, corner)

    d = sd(X, Y)
    coverage = cover(d, cv.px)
    inside = -d

    base = hexrgb("131211")

    # Hammered dents, two sizes, lit from the upper left.
    sx1, sy1 = _hammertone_slopes(X, Y, 21.0, seed=11)
    sx2, sy2 = _hammertone_slopes(X + 5.3, Y + 2.1, 9.5, seed=23)
    sx, sy = 0.55 * sx1 + 0.22 * sx2, 0.55 * sy1 + 0.22 * sy2
    n = normalize3(sx, sy, np.ones_like(sx))
    facing = n[0] * KEY[0] + n[1] * KEY[1] + n[2] * KEY[2] - KEY[2]
    sheen = saturate(facing * 1.6) ** 2
    delta = 0.05 * facing + 0.035 * sheen

    # Slow mottling and a faint fall of light from the upper left.
    mottle = fbm(X / 160.0, Y / 160.0, seed=31, octaves=3)
    delta = delta + 0.006 * mottle
    delta = delta + 0.008 * (0.5 - (X / DESIGN_W * 0.55 + Y / DESIGN_H * 0.45))

    colour = base + delta[..., None] * np.array([1.0, 0.96, 0.9])

    # Sparse metal flakes, at most one per 9-unit cell.
    cell = 9.0
    fx, fy = np.floor(X / cell).astype(np.int64), np.floor(Y / cell).astype(np.int64)
    present = lattice(fx, fy, 41) < 0.3
    px = (fx + 0.2 + 0.6 * lattice(fx, fy, 43)) * cell
    py = (fy + 0.2 + 0.6 * lattice(fx, fy, 47)) * cell
    strength = 0.45 + 0.5 * lattice(fx, fy, 53)
    flake = np.where(present, cover(length(X - px, Y - py) - 0.55, max(cv.px, 0.5)), 0.0) * strength
    colour = mix(colour, hexrgb("3A3630"), flake)

    # The rim: a 4-unit bevel, lit on the top and left, dark on the bottom and right.
    e = 0.25
    gx = (sd(X + e, Y) - sd(X - e, Y)) / (2 * e)
    gy = (sd(X, Y + e) - sd(X, Y - e)) / (2 * e)
    towards_light = -(gx * 0.7071 + gy * 0.7071)
    lit = smoothstep(-0.75, 0.75, towards_light)
    rim = mix(hexrgb("060606"), hexrgb("34302B"), lit)
    bevel = smoothstep(4.0, 3.0, inside)
    crest = bump(inside - 3.55, 0.55) * lit
    colour = mix(colour, rim, bevel)
    colour = colour + (0.03 * crest)[..., None]
    # A dark seam where the bevel meets the face on the shadowed side.
    seam = bump(inside - 4.1, 0.5) * (1.0 - lit)
    colour = colour * (1.0 - 0.35 * seam)[..., None]

    cv.over(np.clip(colour, 0.0, 1.0), coverage)
    return cv.to_rgba8()


# --------------------------------------------------------------------------------------------
# Galaxy plate: deep sky at the sides, clear in the middle, gold nebulae in the upper corners


PLATE_W, PLATE_H = 2560, 1582


def _sky_colour(target_lum):
    hue = np.array([0.96, 0.92, 1.12])
    lum = 0.2126 * hue[0] + 0.7152 * hue[1] + 0.0722 * hue[2]
    return hue * (target_lum / lum) / 255.0


def _nebula(X, Y, centre, radii, tilt, seed):
    c, s = math.cos(tilt), math.sin(tilt)
    dx, dy = X - centre[0], Y - centre[1]
    u = (dx * c + dy * s) / radii[0]
    v = (-dx * s + dy * c) / radii[1]
    envelope = falloff(length(u, v), 1.0, 2)
    cloud = fbm(X / 110.0, Y / 110.0, seed=seed, octaves=5)
    wisps = 1.0 - np.abs(fbm(X / 70.0 + 3.1, Y / 45.0 - 1.7, seed=seed + 5, octaves=4))
    wisps = wisps * wisps * wisps
    lanes = 1.0 - np.abs(fbm(X / 90.0 - 7.7, Y / 60.0 + 2.9, seed=seed + 9, octaves=3))
    lanes = lanes ** 8
    density = saturate(envelope * (0.55 + 0.8 * cloud) + envelope * 0.9 * wisps - 0.05)
    density = density * (1.0 - 0.55 * lanes * envelope)
    fringe = saturate(envelope * 1.6) * (1.0 - saturate(envelope * 2.2)) + 0.0
    return density, fringe


def _stars(cv, rng, emission):
    """Scatters stars: denser towards the sides, bright sparkling ones only in the corners and
    the outer strips, small dim ones behind the control rows."""
    scale = cv.scale
    h, w = cv.h, cv.w

    def corner(x, y):
        top = y < 275 and (x < 470 or x > DESIGN_W - 470)
        bottom = y > 705 and (x < 260 or x > DESIGN_W - 260)
        return top or bottom

    for _ in range(5200):
        x = rng.uniform(0, DESIGN_W)
        y = rng.uniform(0, DESIGN_H)
        t = min(1.0, abs(x - DESIGN_W / 2) / (DESIGN_W / 2))
        if rng.next() > t ** 1.7:
            continue
        pick = rng.next()
        tint = SPARK if rng.next() < 0.7 else GLOW
        outer = x < 70 or x > DESIGN_W - 70
        behind_rows = 275 <= y <= 790 and not outer
        if behind_rows:
            radius, bright, sparkle = rng.uniform(0.5, 0.72), rng.uniform(0.18, 0.42), False
        elif pick < 0.8:
            radius, bright, sparkle = rng.uniform(0.5, 0.75), rng.uniform(0.3, 0.7), False
        elif pick < 0.965 or not (corner(x, y) or outer):
            radius, bright, sparkle = rng.uniform(0.8, 1.05), rng.uniform(0.55, 0.85), False
        else:
            radius, bright, sparkle = rng.uniform(1.05, 1.25), 1.0, True

        r_px = radius * scale
        reach = r_px * (9.0 if sparkle else 3.2)
        px, py = x * scale, y * scale
        x0, x1 = max(0, int(px - reach) - 1), min(w, int(px + reach) + 2)
        y0, y1 = max(0, int(py - reach) - 1), min(h, int(py + reach) + 2)
        if x0 >= x1 or y0 >= y1:
            continue
        gx = np.arange(x0, x1) + 0.5 - px
        gy = np.arange(y0, y1) + 0.5 - py
        GX, GY = np.meshgrid(gx, gy)
        d = length(GX, GY)
        light = bright * falloff(d, r_px * 1.25, 2) + 0.22 * bright * falloff(d, r_px * 3.0, 3)
        if sparkle:
            arm = r_px * 8.5
            thin = 0.55 * scale
            horiz = saturate(1.0 - np.abs(GX) / arm) ** 3 * bump(GY, thin)
            vert = saturate(1.0 - np.abs(GY) / arm) ** 3 * bump(GX, thin)
            light = light + 0.7 * (horiz + vert)
        emission[y0:y1, x0:x1] += light[..., None] * tint


def galaxy_plate(target_lum):
    scale = PLATE_W / DESIGN_W
    cv = Canvas(PLATE_W, PLATE_H, scale)
    X, Y = cv.X, cv.Y
    t = saturate(np.abs(X - DESIGN_W / 2) / (DESIGN_W / 2))
    sky_alpha = smoothstep(0.3, 0.8, t)

    sky = _sky_colour(target_lum)
    drift = fbm(X / 260.0, Y / 260.0, seed=61, octaves=3)
    violet = np.array([0.2, -0.25, 0.55]) / 255.0
    sky_rgb = sky + (drift[..., None] * 1.5) * violet
    cv.over(sky_rgb, sky_alpha)

    emission = np.zeros((cv.h, cv.w, 3))
    for centre, radii, tilt, seed in (((175.0, 118.0), (360.0, 175.0), 0.33, 71),
                                       ((DESIGN_W - 165.0, 126.0), (350.0, 170.0), -0.36, 83)):
        # Only the nebula's own box is computed: the envelope is zero outside it.
        reach = max(radii)
        x0 = max(0, int((centre[0] - reach) * scale))
        x1 = min(cv.w, int((centre[0] + reach) * scale) + 1)
        y0 = max(0, int((centre[1] - reach) * scale))
        y1 = min(cv.h, int((centre[1] + reach) * scale) + 1)
        bx, by = X[y0:y1, x0:x1], Y[y0:y1, x0:x1]
        density, fringe = _nebula(bx, by, centre, radii, tilt, seed)
        core = density * density
        box = emission[y0:y1, x0:x1]
        box += (0.16 * density)[..., None] * hexrgb("8A6A2A")
        box += (0.2 * core)[..., None] * GOLD
        box += (0.3 * fringe * (1.0 - density))[..., None] * hexrgb("2A1E3A")

    _stars(cv, Rng(0x5EED5747), emission)

    strength = saturate(np.max(emission, axis=-1))
    glow_colour = emission / np.maximum(strength, 1e-9)[..., None]
    # Light adds to the sky where it is opaque and becomes its own coverage where it is clear.
    cv.rgb = cv.rgb + emission
    cv.a = np.maximum(cv.a, strength)
    del glow_colour
    rgba = cv.to_rgba8()
    # The editor mirrors the plate vertically when it loads it.
    return np.ascontiguousarray(rgba[::-1])


# --------------------------------------------------------------------------------------------
# Sweep: one soft diagonal band of white light, fading out at every border


def sweep(scale):
    n = int(256 * scale)
    idx = np.arange(n)
    # The band's profile depends only on x - y, so a table of n * 2 - 1 Gaussian values made
    # with the math module covers every pixel.
    sigma = 0.25 / 2.3548
    table = np.array([math.exp(-((k / (n * math.sqrt(2.0))) ** 2) / (2.0 * sigma * sigma))
                      for k in range(-(n - 1), n)])
    diff = idx[None, :] - idx[:, None]
    band = table[diff + (n - 1)]
    edge = smoothstep(0.0, 1.0, np.minimum(idx, n - 1 - idx) / (0.24 * n))
    window = edge[None, :] * edge[:, None]
    alpha = band * window * 0.985
    out = np.zeros((n, n, 4), dtype=np.uint8)
    a8 = np.rint(alpha * 255.0).astype(np.uint8)
    out[..., 0] = out[..., 1] = out[..., 2] = np.where(a8 > 0, 255, 0)
    out[..., 3] = a8
    return out


# --------------------------------------------------------------------------------------------
# Well: a recessed dark disc for a knob


def well(scale):
    n = 128
    cv = Canvas(int(n * scale), int(n * scale), scale)
    X, Y = cv.X - n / 2, cv.Y - n / 2
    r = length(X, Y)
    radius = 0.46 * n
    disc = cover(r - radius, cv.px)
    centre = hexrgb("0E0D0C")
    edge = hexrgb("171512")
    colour = mix(centre, edge, smoothstep(0.2 * n, radius, r))
    # Inner shadow under the upper lip and a faint lit lower rim.
    nearness = saturate(1.0 - (radius - r) / (0.12 * n))
    upper = saturate(-Y / r.clip(1e-6))
    lower = saturate(Y / r.clip(1e-6) * 0.8 + X / r.clip(1e-6) * 0.2)
    colour = colour * (1.0 - 0.75 * (nearness ** 2) * upper)[..., None]
    rim = bump(radius - r - 1.6, 1.6) * lower
    colour = colour + (rim * 0.16)[..., None] * hexrgb("C9B48A")
    cv.over(np.clip(colour, 0, 1), disc)
    return cv.to_rgba8()


# --------------------------------------------------------------------------------------------
# Frame ornaments (in the table, not drawn by the editor)


def _gold_lines(cv, draw, width):
    base = cairo_mask(cv, lambda ctx: (ctx.set_line_width(width + 1.2), draw(ctx, True)))
    top = cairo_mask(cv, lambda ctx: (ctx.set_line_width(width), draw(ctx, False)))
    cv.over(BRONZE, base)
    shade = mix(BRIGHT_GOLD, GOLD, saturate((cv.X + cv.Y) / (cv.w / cv.scale * 2.0)))
    cv.over(shade, top)


def frame_corner(scale):
    n = 64
    cv = Canvas(int(n * scale), int(n * scale), scale)
    inset, cut = 2.5, 16.0

    def draw(ctx, under):
        ctx.move_to(n, inset)
        ctx.line_to(inset + cut, inset)
        ctx.line_to(inset, inset + cut)
        ctx.line_to(inset, n)
        ctx.stroke()
        m = inset + cut / 2
        size = 3.6 if under else 3.0
        ctx.move_to(m, m - size)
        ctx.line_to(m + size, m)
        ctx.line_to(m, m + size)
        ctx.line_to(m - size, m)
        ctx.close_path()
        ctx.fill()

    _gold_lines(cv, draw, 1.5)
    return cv.to_rgba8()


def frame_finial(scale):
    n = 32
    cv = Canvas(int(n * scale), int(n * scale), scale)
    c = n / 2

    def draw(ctx, under):
        half = 10.0
        ctx.move_to(c, c - half)
        ctx.line_to(c + half, c)
        ctx.line_to(c, c + half)
        ctx.line_to(c - half, c)
        ctx.close_path()
        ctx.stroke()
        inner = 4.2 if under else 3.6
        ctx.move_to(c, c - inner)
        ctx.line_to(c + inner, c)
        ctx.line_to(c, c + inner)
        ctx.line_to(c - inner, c)
        ctx.close_path()
        ctx.fill()

    _gold_lines(cv, draw, 1.5)
    return cv.to_rgba8()
