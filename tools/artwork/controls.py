"""The pedal's hardware: knobs, stomp switches, LEDs, bat-handle toggles and rockers."""

import math

import numpy as np

from artlib import (Canvas, bump, cairo_mask, chrome, cover, emboss_normals, fbm, hexrgb,
                    lambert, length, mix, normalize3, pre_cool, saturate, sd_hexagon,
                    sd_round_rect, sd_segment, smoothstep, soft_blur, specular, studio_env,
                    reflect_view)

GOLD = hexrgb("C9A63C")
BRIGHT_GOLD = hexrgb("F2C94C")
BRONZE = hexrgb("634D26")


def _angular_cos(X, Y, r, k):
    """cos(k * angle) of every pixel, by raising (x + iy) / r to the k-th power with plain real
    multiplications (no trigonometric or complex library calls)."""
    safe = np.where(r > 1e-9, r, 1.0)
    bre, bim = X / safe, Y / safe
    rre, rim = np.ones_like(X), np.zeros_like(X)
    while k:
        if k & 1:
            rre, rim = rre * bre - rim * bim, rre * bim + rim * bre
        bre, bim = bre * bre - bim * bim, 2.0 * bre * bim
        k >>= 1
    return rre


# --------------------------------------------------------------------------------------------
# Knobs: drawn pointing to twelve o'clock with no directional light, because they rotate


def knob(n, ridges, pointer_min):
    cv = Canvas(n, n, 1.0)
    X, Y = cv.X - n / 2, cv.Y - n / 2
    r = length(X, Y)
    u = r / n

    # Skirt: a near-black knurled ring.
    ridge = _angular_cos(X, Y, r, ridges)
    blur = np.clip(2.0 * math.pi * r / ridges / 3.0, 1.0, None)  # soften where ridges crowd
    profile = saturate(0.5 + 0.5 * ridge * np.clip(blur / 2.5, 0.4, 1.0))
    profile = profile * profile
    groove, crest = hexrgb("1A1816"), hexrgb("3A342C")
    skirt = mix(groove, crest, profile * 0.85 + 0.08)
    rounding = smoothstep(0.40, 0.485, u)
    skirt = skirt * (1.0 - 0.45 * rounding ** 2)[..., None]
    skirt = skirt * (1.0 + 0.25 * bump(u - 0.405, 0.012))[..., None]

    # Top of the skirt, a groove, and the brass cap with concentric spun grain.
    collar = mix(hexrgb("2A2620"), hexrgb("1E1B17"), smoothstep(0.382, 0.40, u))
    groove_ring = hexrgb("0C0B0A")
    cap = mix(hexrgb("8A6C3C"), hexrgb("5E4A2C"), smoothstep(0.0, 0.37, u))
    spin = fbm(r * 1.9, np.full_like(r, 3.7), seed=211, octaves=3)
    rings = fbm(r * 0.23, np.full_like(r, 9.1), seed=223, octaves=2)
    cap = cap * (1.0 + 0.05 * spin + 0.06 * rings)[..., None]
    bevel = bump(u - 0.362, 0.009)
    cap = cap + (0.1 * bevel)[..., None] * hexrgb("E8D2A0")
    engraved = bump(r - 0.085 * n, max(0.006 * n, 0.7))
    cap = cap * (1.0 - 0.5 * engraved)[..., None]

    colour = np.where((u < 0.37)[..., None], cap, np.where((u < 0.382)[..., None], groove_ring,
                      np.where((u < 0.40)[..., None], collar, skirt)))
    # Soften the boundaries between the zones by blending across one pixel.
    for edge, inner, outer in ((0.37, cap, groove_ring), (0.382, groove_ring, collar),
                               (0.40, collar, skirt)):
        t = saturate(0.5 + (r - edge * n))
        near = np.abs(r - edge * n) < 1.0
        colour = np.where(near[..., None], mix(inner, outer, t), colour)

    # The pointer: a cream line with a dark hairline edge, from 0.12 n to 0.47 n at 12 o'clock.
    width = max(0.045 * n, pointer_min)
    d, _ = sd_segment(X, Y, 0.0, -0.12 * n, 0.0, -0.47 * n)
    d = d - width / 2
    edge_line = cover(d - 1.0, 1.0)
    colour = mix(colour, hexrgb("17120A"), 0.85 * edge_line)
    cream = hexrgb("EFE2B8") * (1.0 - 0.08 * saturate(np.abs(X) / (width / 2)))[..., None]
    colour = mix(colour, cream, cover(d, 1.0))

    cv.over(np.clip(colour, 0.0, 1.0), cover(r - 0.485 * n, 1.0))
    return cv.to_rgba8(regrade=pre_cool)


# --------------------------------------------------------------------------------------------
# Chrome stomp switch (top view)


def footswitch():
    n = 117
    cv = Canvas(n, n, 1.0)
    X, Y = cv.X - n / 2, cv.Y - n / 2
    r = length(X, Y)
    ones = np.ones_like(r)
    safe = np.where(r > 1e-9, r, 1.0)
    rx, ry = X / safe, Y / safe

    nut_r = 0.48 * n
    nut = sd_hexagon(X, Y, 0.0, 0.0, nut_r, 0.0)
    flat_r = nut_r * 0.8660254 * 0.93
    # Nut: a satin flat top with a turned finish, a 30 degree chamfer out to the corners.
    turn = fbm(r * 1.3, np.full_like(r, 1.3), seed=301, octaves=2)
    flat_n = normalize3(rx * 0.03 * turn, ry * 0.03 * turn, ones)
    chamfer = saturate((r - flat_r) / 2.0)
    tilt = 0.5 * chamfer
    nut_n = normalize3(rx * tilt + flat_n[0], ry * tilt + flat_n[1], ones)
    nut_col = chrome(nut_n, gain=0.78, lift=0.06)
    nut_col = nut_col * (1.0 - 0.35 * bump(nut, 1.2))[..., None]

    # Washer ring 0.31 to 0.36 n, sitting on the nut.
    w_in, w_out = 0.31 * n, 0.36 * n
    across = saturate((r - w_in) / (w_out - w_in)) * 2.0 - 1.0
    w_tilt = np.where(np.abs(across) > 0.65, np.sign(across) * (np.abs(across) - 0.65) * 1.4, 0.0)
    washer_n = normalize3(rx * w_tilt, ry * w_tilt, ones)
    washer_col = chrome(washer_n, gain=0.9, lift=0.04)
    grain = fbm(r * 3.1, np.full_like(r, 5.5), seed=307, octaves=2)
    washer_col = washer_col * (1.0 + 0.04 * grain)[..., None]

    # Domed plunger cap.
    dome_r = 0.31 * n - 1.2
    sphere = dome_r / 0.78
    dz = np.sqrt(np.clip(sphere * sphere - r * r, 0.0, None))
    dome_n = normalize3(X, Y, dz)
    dome_col = chrome(dome_n, gain=1.05)

    # Shadows cast towards the lower right.
    lifted = cover(length(X - 2.6, Y - 3.2) - w_out, 1.0) * 0.4
    nut_col = nut_col * (1.0 - lifted * (r > w_out))[..., None]
    dome_shadow = cover(length(X - 1.6, Y - 2.0) - dome_r, 1.0) * 0.45
    washer_col = washer_col * (1.0 - dome_shadow)[..., None]

    cv.over(nut_col, cover(nut, 1.0))
    cv.over(hexrgb("0A0A0A"), cover(r - (w_out + 0.8), 1.0))
    cv.over(washer_col, cover(r - w_out, 1.0) * (1.0 - cover(r - w_in, 1.0)) +
            cover(r - w_in, 1.0))
    cv.over(hexrgb("070707"), cover(r - (dome_r + 1.2), 1.0))
    cv.over(dome_col, cover(r - dome_r, 1.0))
    return cv.to_rgba8(regrade=pre_cool)


# --------------------------------------------------------------------------------------------
# Play and loop buttons: gunmetal bezel, black convex cap, engraved gold symbol


def _gunmetal(n_vec, lift=0.0):
    v = studio_env(reflect_view(n_vec)) * 0.55 + 0.07 + lift
    return np.clip(v[..., None] * np.array([0.86, 0.9, 0.97]), 0.0, 1.0)


def _engrave(cv, colour, mask):
    """Lays a gold inlay into a mask, shaded as a shallow cut lit from the upper left."""
    nrm = emboss_normals(mask, max(1, int(round(cv.scale * 1.2))), -2.2 * cv.scale)
    light = lambert(nrm)
    base = colour * (0.55 + 0.6 * light)[..., None]
    cv.over(np.clip(base, 0.0, 1.0), mask)


def button(symbol):
    n = 73
    cv = Canvas(n, n, 1.0)
    X, Y = cv.X - n / 2, cv.Y - n / 2
    r = length(X, Y)
    ones = np.ones_like(r)
    safe = np.where(r > 1e-9, r, 1.0)
    rx, ry = X / safe, Y / safe

    outer, inner = 0.48 * n, 0.31 * n
    # Bezel: rounded outer lip, flat face, bevel down to the cap.
    t = (r - inner) / (outer - inner)
    lip = np.where(t > 0.8, (t - 0.8) / 0.2 * 1.3, 0.0)
    slope = np.where(t < 0.28, -(0.28 - t) / 0.28 * 0.9, 0.0)
    bez_n = normalize3(rx * (lip + slope), ry * (lip + slope), ones)
    brushed = fbm(X * 0.15, Y * 2.2, seed=401, octaves=2)
    bezel = _gunmetal(bez_n) * (1.0 + 0.04 * brushed)[..., None]

    # Cap: black, convex, glossy.
    sphere = inner / 0.62
    dz = np.sqrt(np.clip(sphere * sphere - r * r, 0.0, None))
    cap_n = normalize3(X, Y, dz)
    gloss = studio_env(reflect_view(cap_n))
    cap = hexrgb("0C0C0D") + (0.2 * saturate(gloss - 0.2) ** 2)[..., None] * np.ones(3)
    cap = cap + (0.55 * specular(cap_n, 6))[..., None] * np.ones(3)

    cv.over(np.clip(bezel, 0, 1), cover(r - outer, 1.0))
    cv.over(hexrgb("050505"), cover(r - (inner + 1.0), 1.0))
    cv.over(np.clip(cap, 0, 1), cover(r - inner, 1.0))

    c = n / 2
    if symbol == "play":
        h = 0.26 * n
        w = h * 0.88
        x0 = c - w / 2 + w / 12.0

        def draw(ctx):
            ctx.move_to(x0, c - h / 2)
            ctx.line_to(x0 + w, c)
            ctx.line_to(x0, c + h / 2)
            ctx.close_path()
            ctx.set_line_join(1)
            ctx.set_line_width(1.4)
            ctx.fill_preserve()
            ctx.stroke()
    else:
        radius = 0.12 * n
        width = 0.05 * n

        def draw(ctx):
            start, end = math.radians(-50), math.radians(230)
            ctx.set_line_width(width)
            ctx.set_line_cap(1)
            ctx.arc(c, c, radius, start, end)
            ctx.stroke()
            # Arrow head at the start of the arc, pointing along it (anticlockwise end).
            ax, ay = c + radius * math.cos(start), c + radius * math.sin(start)
            tx, ty = math.sin(start), -math.cos(start)
            head = 0.095 * n
            px, py = -ty, tx
            ctx.move_to(ax + tx * head * 0.9, ay + ty * head * 0.9)
            ctx.line_to(ax + px * head * 0.62 - tx * head * 0.15, ay + py * head * 0.62 - ty * head * 0.15)
            ctx.line_to(ax - px * head * 0.62 - tx * head * 0.15, ay - py * head * 0.62 - ty * head * 0.15)
            ctx.close_path()
            ctx.fill()

    mask = cairo_mask(cv, draw)
    _engrave(cv, BRIGHT_GOLD, mask)
    return cv.to_rgba8(regrade=pre_cool)


# --------------------------------------------------------------------------------------------
# LEDs: chrome bezel and lens; off, green and gold share the bezel pixel for pixel


def _led_bezel(cv, X, Y, r):
    n = cv.w / cv.scale
    ones = np.ones_like(r)
    safe = np.where(r > 1e-9, r, 1.0)
    rx, ry = X / safe, Y / safe
    mid, half = 0.285 * n, 0.035 * n
    across = np.clip((r - mid) / half, -1.0, 1.0) * 0.92
    bez_n = normalize3(rx * across, ry * across, np.sqrt(1.0 - across * across))
    colour = chrome(bez_n, tint=(1.0, 1.0, 1.0), gain=1.0)
    ring = cover(r - 0.32 * n, cv.px) * (1.0 - cover(r - 0.25 * n, cv.px))
    return colour, ring


def led(kind, scale):
    n = 80
    cv = Canvas(int(n * scale), int(n * scale), scale)
    X, Y = cv.X - n / 2, cv.Y - n / 2
    r = length(X, Y)
    lens_r = 0.25 * n
    lens = cover(r - lens_r, cv.px)

    if kind == "off":
        glass = mix(hexrgb("26331F"), hexrgb("141B12"), smoothstep(0.0, lens_r, r))
        crescent = bump(length(X - 0.05 * n, Y - 0.06 * n) - 0.15 * n, 0.05 * n)
        glass = glass + (0.05 * crescent * (Y > 0))[..., None] * hexrgb("9FB38A")
        halo_colour, halo_peak, lit = None, 0.0, glass
    else:
        if kind == "green":
            core, body, rim, halo_colour = (hexrgb("EAFFD6"), hexrgb("5BE35B"), hexrgb("1E9E2E"),
                                            hexrgb("4CFF60"))
        else:
            core, body, rim, halo_colour = (hexrgb("FFD36A"), hexrgb("F8BE3A"), hexrgb("F2A81C"),
                                            hexrgb("FFC24A"))
        lit = mix(core, body, smoothstep(0.0, 0.45 * lens_r, r))
        lit = mix(lit, rim, smoothstep(0.45 * lens_r, lens_r, r))
        halo_peak = 140.0 / 255.0

    # Specular dot at the upper left of the lens.
    dot = bump(length(X + 0.085 * n, Y + 0.085 * n), 0.045 * n)
    lit = lit + (0.85 * dot)[..., None] * np.ones(3)
    cv.over(np.clip(lit, 0, 1), lens)
    cv.over(hexrgb("0A0A0A"), cover(r - 0.255 * n, cv.px) * (1.0 - lens))
    bez_colour, ring = _led_bezel(cv, X, Y, r)
    cv.over(bez_colour, ring)

    if halo_colour is not None:
        t = saturate((0.5 * n - r) / (0.18 * n))
        cv.under(halo_colour, halo_peak * t * t)

    return cv.to_rgba8(regrade=pre_cool if kind == "gold" else None)


# --------------------------------------------------------------------------------------------
# Bat-handle toggle: the nut, bushing and washer are shared; only the lever moves


def _uneven_capsule(X, Y, ax, ay, ra, bx, by, rb):
    """Distance to the tapered capsule between circle (a, ra) and circle (b, rb), and the
    local radius there."""
    d, h = sd_segment(X, Y, ax, ay, bx, by)
    radius = ra + (rb - ra) * h
    return d - radius, radius


def bat(direction, scale):
    w, h = 112, 46
    cv = Canvas(int(round(w * scale)), int(round(h * scale)) + (1 if scale == 2 else 0),
                scale, 0.0, 0.5 if scale == 2 else 0.0)
    cx, cy = w / 2, h / 2
    X, Y = cv.X - cx, cv.Y - cy
    r = length(X, Y)
    ones = np.ones_like(r)
    safe = np.where(r > 1e-9, r, 1.0)
    rx, ry = X / safe, Y / safe
    px = cv.px

    # Washer, nut and threaded bushing.
    w_in, w_out = 13.0, 18.5
    washer_t = np.clip((r - w_in) / (w_out - w_in) * 2.0 - 1.0, -1.0, 1.0)
    washer_tilt = np.where(np.abs(washer_t) > 0.7, np.sign(washer_t) * (np.abs(washer_t) - 0.7) * 1.5, 0)
    washer = chrome(normalize3(rx * washer_tilt, ry * washer_tilt, ones), gain=0.85, lift=0.03)

    nut_r = 14.6
    nut = sd_hexagon(X, Y, 0.0, 0.0, nut_r, 0.0)
    chamfer = saturate((r - 11.6) / 1.8) * 0.6
    facets = fbm(X * 0.4, Y * 0.4, seed=601, octaves=2) * 0.05
    nut_col = chrome(normalize3(rx * chamfer + facets, ry * chamfer - facets, ones), gain=0.95,
                     lift=0.02)
    nut_col = nut_col * (1.0 - 0.4 * bump(nut, 0.9))[..., None]

    bush_r = 8.0
    phase = r / 1.15
    tooth = np.abs(phase - np.floor(phase) - 0.5) * 2.0 - 0.5
    bush_n = normalize3(rx * tooth * 1.2, ry * tooth * 1.2, ones)
    bush = chrome(bush_n, gain=0.9)

    cv.over(np.clip(washer, 0, 1), cover(r - w_out, px))
    nut_shadow = cover(sd_hexagon(X - 1.2, Y - 1.6, 0.0, 0.0, nut_r, 0.0), px) * 0.5
    cv.over(hexrgb("050505"), nut_shadow)
    cv.over(np.clip(nut_col, 0, 1), cover(nut, px))
    bush_shadow = cover(length(X - 1.0, Y - 1.4) - bush_r, px) * 0.45
    cv.over(hexrgb("050505"), bush_shadow)
    cv.over(hexrgb("090909"), cover(r - (bush_r + 0.7), px))
    cv.over(np.clip(bush, 0, 1), cover(r - bush_r, px))

    # The lever, with its shadow, towards the chosen side.
    sign = -1.0 if direction == "left" else 1.0
    tip_r = 5.0
    tip_x = sign * (w / 2 - 0.06 * w - tip_r)
    lever_d, lever_rad = _uneven_capsule(X, Y, 0.0, 0.0, 2.9, tip_x, 0.0, tip_r)
    shadow_d, _ = _uneven_capsule(X - 1.8, Y - 2.4, 0.0, 0.0, 2.9, tip_x, 0.0, tip_r)
    shadow = soft_blur(cover(shadow_d, px), max(1, int(round(1.0 * cv.scale))), 2) * 0.55
    cv.over(hexrgb("040404"), shadow)

    e = 0.2
    gx = (_uneven_capsule(X + e, Y, 0.0, 0.0, 2.9, tip_x, 0.0, tip_r)[0] -
          _uneven_capsule(X - e, Y, 0.0, 0.0, 2.9, tip_x, 0.0, tip_r)[0]) / (2 * e)
    gy = (_uneven_capsule(X, Y + e, 0.0, 0.0, 2.9, tip_x, 0.0, tip_r)[0] -
          _uneven_capsule(X, Y - e, 0.0, 0.0, 2.9, tip_x, 0.0, tip_r)[0]) / (2 * e)
    lateral = np.clip(1.0 + lever_d / lever_rad, 0.0, 0.97)
    lever_n = normalize3(gx * lateral, gy * lateral, np.sqrt(1.0 - lateral * lateral))
    lever = chrome(lever_n, gain=1.05)
    cv.over(np.clip(lever, 0, 1), cover(lever_d, px))

    # Pivot ball, the same in both files.
    ball_r = 4.2
    dz = np.sqrt(np.clip(ball_r * ball_r * 1.6 - r * r, 0.0, None))
    ball = chrome(normalize3(X, Y, dz), gain=1.05)
    cv.over(np.clip(ball, 0, 1), cover(r - ball_r, px))
    return cv.to_rgba8(regrade=pre_cool)


# --------------------------------------------------------------------------------------------
# Rocker: gunmetal bezel around a black gloss paddle split at mid-height


def rocker(upper_pressed, scale):
    w, h = 88, 130
    cv = Canvas(int(w * scale), int(h * scale), scale)
    X, Y = cv.X - w / 2, cv.Y - h / 2
    px = cv.px
    ones = np.ones_like(X)

    def rrect(x, y, hw, hh, rad):
        return sd_round_rect(x, y, 0.0, 0.0, hw, hh, rad)

    outer = rrect(X, Y, w / 2 - 0.5, h / 2 - 0.5, 10.0)
    opening = rrect(X, Y, w / 2 - 9.5, h / 2 - 9.5, 4.0)

    def grad(fn, e=0.25):
        return ((fn(X + e, Y) - fn(X - e, Y)) / (2 * e), (fn(X, Y + e) - fn(X, Y - e)) / (2 * e))

    # Bezel: outer rounded lip, brushed flat face, inner bevel down into the opening.
    ogx, ogy = grad(lambda x, y: rrect(x, y, w / 2 - 0.5, h / 2 - 0.5, 10.0))
    igx, igy = grad(lambda x, y: rrect(x, y, w / 2 - 9.5, h / 2 - 9.5, 4.0))
    lip = saturate(1.0 + outer / 2.6) * 1.2
    slope = saturate(1.0 - opening / 2.4) * 0.9
    bez_n = normalize3(ogx * lip + igx * slope, ogy * lip + igy * slope, ones)
    brushed = fbm(X * 0.12, Y * 3.0, seed=501, octaves=2)
    bezel = _gunmetal(bez_n) * (1.0 + 0.05 * brushed)[..., None]
    cv.over(np.clip(bezel, 0, 1), cover(outer, px))
    cv.over(hexrgb("050505"), cover(opening, px))

    # Paddle halves.
    phw, phh = w / 2 - 11.5, h / 2 - 11.5
    split = 0.0
    flat = hexrgb("141312")

    def half(top, pressed):
        cyh = -phh / 2 if top else phh / 2
        hh = phh / 2 - 0.6
        d = rrect(X, Y - cyh, phw, hh, 3.0)
        gx, gy = grad(lambda x, y: rrect(x, y - cyh, phw, hh, 3.0))
        col = flat * np.ones_like(X)[..., None]
        # Distance in from the end that meets the bezel, and from the end at the split.
        from_outer = (Y - (cyh - hh)) if top else ((cyh + hh) - Y)
        from_split = ((cyh + hh) - Y) if top else (Y - (cyh - hh))
        if pressed:
            # Sunk below the bezel: an inner shadow under the lip, a faint lit far edge.
            shadow = saturate(1.0 - from_outer / 8.0) ** 1.5
            sides = saturate(1.0 - (phw - np.abs(X)) / 4.0) ** 2
            col = col * (1.0 - 0.75 * shadow - 0.35 * sides)[..., None]
            far = bump(from_split - 0.8, 1.4)
            col = col + (0.05 * far)[..., None]
        else:
            # Raised: rounded edges catching the light from the upper left, a gloss line
            # along the edge at the split.
            edge = saturate(1.0 + d / 3.2)
            nrm = normalize3(gx * edge, gy * edge, ones)
            col = col + (0.16 * saturate(lambert(nrm) - 0.56) * edge)[..., None]
            col = col * (1.0 - 0.45 * saturate(0.5 - lambert(nrm)) * edge)[..., None]
            col = col + (0.45 * specular(nrm, 4) * edge)[..., None]
            line = bump(from_split - 1.2, 1.5) * saturate(1.0 - np.abs(X) / (phw + 2.0))
            col = col + ((0.3 if not top else 0.12) * line)[..., None] * np.array([1.0, 0.98, 0.95])
            gloss = bump(X + phw * 0.45, phw * 0.28) * saturate(1.0 - from_split / (hh * 2.0))
            col = col + (0.025 * gloss)[..., None]
        return np.clip(col, 0, 1), cover(d, px)

    upper_col, upper_cov = half(True, upper_pressed)
    lower_col, lower_cov = half(False, not upper_pressed)
    cv.over(upper_col, upper_cov)
    cv.over(lower_col, lower_cov)
    if not upper_pressed:
        # Shadow cast by the raised upper half onto the top of the pressed lower half.
        below = Y - split
        cast = saturate(1.0 - below / 5.0) * (below > -0.6) * cover(
            rrect(X, Y - phh / 2, phw, phh / 2 - 0.6, 3.0), px)
        cv.over(hexrgb("020202"), 0.55 * cast)
    else:
        below = Y - split
        cast = saturate(1.0 - (-below) / 3.0) * (below < 0.6) * cover(
            rrect(X, Y + phh / 2, phw, phh / 2 - 0.6, 3.0), px)
        cv.over(hexrgb("020202"), 0.25 * cast)
    return cv.to_rgba8()
