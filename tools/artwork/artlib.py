"""Drawing kit shared by the artwork modules.

Everything here is deterministic on any x86-64 machine: per-pixel work uses only addition,
multiplication, division and square roots (which IEEE 754 rounds exactly, SIMD or not) and
integer hashing. Transcendental functions are evaluated with the math module on a handful of
scalars only, never through numpy's CPU-dispatched ufuncs, whose last bit may differ between
processors. PNG files are written by hand so they carry no time stamp or other varying chunk.
"""

import math
import struct
import zlib

import cairo
import numpy as np

# --------------------------------------------------------------------------------------------
# PNG output


def _png_chunk(kind, payload):
    body = kind + payload
    return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _filter_rows(raw):
    """Chooses, row by row, the PNG filter with the smallest sum of absolute residuals (the
    heuristic libpng uses) and returns the filtered scanlines."""
    h, stride = raw.shape
    bpp = 4
    cur = raw.astype(np.int16)
    up = np.zeros_like(cur)
    up[1:] = cur[:-1]
    left = np.zeros_like(cur)
    left[:, bpp:] = cur[:, :-bpp]
    upleft = np.zeros_like(cur)
    upleft[1:, bpp:] = cur[:-1, :-bpp]

    p = left + up - upleft
    pa = np.abs(p - left)
    pb = np.abs(p - up)
    pc = np.abs(p - upleft)
    paeth = np.where((pa <= pb) & (pa <= pc), left, np.where(pb <= pc, up, upleft))

    candidates = [
        cur,
        cur - left,
        cur - up,
        cur - ((left + up) >> 1),
        cur - paeth,
    ]
    residuals = [(c & 0xFF).astype(np.uint8) for c in candidates]
    costs = np.stack([np.abs(r.astype(np.int8).astype(np.int32)).sum(axis=1) for r in residuals])
    choice = np.argmin(costs, axis=0)

    out = np.empty((h, stride + 1), dtype=np.uint8)
    out[:, 0] = choice
    for kind in range(5):
        rows = choice == kind
        out[rows, 1:] = residuals[kind][rows]
    return out


def png_bytes(rgba):
    """8-bit RGBA (colour type 6) PNG of an (h, w, 4) uint8 array."""
    assert rgba.dtype == np.uint8 and rgba.ndim == 3 and rgba.shape[2] == 4
    h, w, _ = rgba.shape
    filtered = _filter_rows(np.ascontiguousarray(rgba).reshape(h, w * 4))
    compressor = zlib.compressobj(9, zlib.DEFLATED, 15, 9, zlib.Z_DEFAULT_STRATEGY)
    data = compressor.compress(filtered.tobytes()) + compressor.flush()
    header = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _png_chunk(b"IHDR", header) + _png_chunk(b"IDAT", data)
            + _png_chunk(b"IEND", b""))


# --------------------------------------------------------------------------------------------
# Canvas: premultiplied float RGBA, channels 0..1


class Canvas:
    def __init__(self, w, h, scale=1.0, ox=0.0, oy=0.0):
        """A w x h pixel canvas that maps design units to pixels as pixel = design * scale + o."""
        self.w, self.h, self.scale, self.ox, self.oy = w, h, scale, ox, oy
        self.rgb = np.zeros((h, w, 3))
        self.a = np.zeros((h, w))
        xs = (np.arange(w) + 0.5 - ox) / scale
        ys = (np.arange(h) + 0.5 - oy) / scale
        self.X, self.Y = np.meshgrid(xs, ys)
        self.px = 1.0 / scale  # one pixel in design units

    def over(self, colour, alpha):
        """Paints colour (straight, (3,) or (h, w, 3), 0..1) with coverage alpha over the canvas."""
        alpha = np.clip(alpha, 0.0, 1.0)
        colour = np.asarray(colour, dtype=np.float64)
        self.rgb = self.rgb * (1.0 - alpha)[..., None] + colour * alpha[..., None]
        self.a = self.a * (1.0 - alpha) + alpha

    def under(self, colour, alpha):
        """Paints beneath what is already there (used for shadows and halos)."""
        alpha = np.clip(alpha, 0.0, 1.0)
        colour = np.asarray(colour, dtype=np.float64)
        keep = 1.0 - self.a
        self.rgb = self.rgb + (colour * alpha[..., None]) * keep[..., None]
        self.a = self.a + alpha * keep

    def add_light(self, colour, amount):
        """Adds emitted light (premultiplied, additive) without changing the coverage beneath it
        by more than the light's own strength."""
        amount = np.clip(amount, 0.0, None)
        colour = np.asarray(colour, dtype=np.float64)
        self.rgb = self.rgb + colour * amount[..., None]
        self.a = np.maximum(self.a, np.clip(amount, 0.0, 1.0))

    def straight(self):
        """Straight (unpremultiplied) colour and alpha."""
        a = np.clip(self.a, 0.0, 1.0)
        safe = np.where(a > 1e-9, a, 1.0)
        rgb = np.clip(self.rgb / safe[..., None], 0.0, 1.0)
        return rgb, a

    def to_rgba8(self, regrade=None):
        rgb, a = self.straight()
        rgb = rgb * 255.0
        if regrade is not None:
            rgb = regrade(rgb)
        out = np.empty((self.h, self.w, 4), dtype=np.uint8)
        a8 = np.rint(a * 255.0)
        out[..., :3] = np.clip(np.rint(rgb), 0, 255).astype(np.uint8)
        out[..., 3] = a8.astype(np.uint8)
        out[a8 == 0] = 0
        return out


# --------------------------------------------------------------------------------------------
# Small maths


def hexrgb(text):
    text = text.lstrip("#")
    return np.array([int(text[i:i + 2], 16) / 255.0 for i in (0, 2, 4)])


def mix(a, b, t):
    t = np.asarray(t, dtype=np.float64)
    a = np.asarray(a, dtype=np.float64)
    b = np.asarray(b, dtype=np.float64)
    if t.ndim > 0 and t.ndim == max(a.ndim, b.ndim, t.ndim + 1) - 1 and max(a.ndim, b.ndim) > 0:
        t = t[..., None]
    return a + (b - a) * t


def saturate(v):
    return np.clip(v, 0.0, 1.0)


def smoothstep(e0, e1, v):
    t = saturate((np.asarray(v, dtype=np.float64) - e0) / (e1 - e0))
    return t * t * (3.0 - 2.0 * t)


def cover(sdf, px):
    """Anti-aliased coverage of the inside (sdf < 0) of a signed distance, one pixel wide."""
    return saturate(0.5 - sdf / px)


def bump(v, width):
    """A smooth polynomial bump, 1 at 0 and 0 from |v| = width on."""
    t = saturate(1.0 - (np.asarray(v) / width) ** 2)
    return t * t


def falloff(r, radius, power=2):
    """(1 - (r / radius)^2)^power inside the radius, 0 outside."""
    t = saturate(1.0 - (np.asarray(r) / radius) ** 2)
    return t ** power


def length(x, y):
    return np.sqrt(x * x + y * y)


def normalize3(x, y, z):
    n = np.sqrt(x * x + y * y + z * z)
    n = np.where(n > 1e-12, n, 1.0)
    return x / n, y / n, z / n


def sd_round_rect(X, Y, cx, cy, hw, hh, r):
    qx = np.abs(X - cx) - (hw - r)
    qy = np.abs(Y - cy) - (hh - r)
    outside = length(np.maximum(qx, 0.0), np.maximum(qy, 0.0))
    inside = np.minimum(np.maximum(qx, qy), 0.0)
    return outside + inside - r


def sd_hexagon(X, Y, cx, cy, circumradius, rotation_deg=0.0):
    """Regular hexagon, rotated by rotation_deg from the position with flat top and bottom."""
    c, s = math.cos(math.radians(rotation_deg)), math.sin(math.radians(rotation_deg))
    px = (X - cx) * c + (Y - cy) * s
    py = -(X - cx) * s + (Y - cy) * c
    k = (-0.8660254037844386, 0.5, 0.5773502691896258)
    px, py = np.abs(px), np.abs(py)
    inradius = circumradius * 0.8660254037844386
    # Exact hexagon distance (flat edges at the top and bottom, vertices on the x axis).
    qx, qy = px, py
    d = np.minimum(k[0] * qx + k[1] * qy, 0.0)
    qx = qx - 2.0 * d * k[0]
    qy = qy - 2.0 * d * k[1]
    qx = qx - np.clip(qx, -k[2] * inradius, k[2] * inradius)
    qy = qy - inradius
    return length(qx, qy) * np.sign(qy)


def sd_segment(X, Y, ax, ay, bx, by):
    pax, pay = X - ax, Y - ay
    bax, bay = bx - ax, by - ay
    h = saturate((pax * bax + pay * bay) / (bax * bax + bay * bay))
    return length(pax - bax * h, pay - bay * h), h


# --------------------------------------------------------------------------------------------
# Integer hashing and value noise (identical bits on every machine)

_M1 = np.uint32(0x7FEB352D)
_M2 = np.uint32(0x846CA68B)


def hash_u32(*ints, seed=0):
    with np.errstate(over="ignore"):
        h = np.uint32(seed * 0x9E3779B9 & 0xFFFFFFFF) + np.zeros(np.shape(ints[0]), dtype=np.uint32)
        for v in ints:
            v = np.asarray(v).astype(np.int64).astype(np.uint32)
            h = h ^ (v + np.uint32(0x9E3779B9) + (h << np.uint32(6)) + (h >> np.uint32(2)))
            h = h ^ (h >> np.uint32(16))
            h = h * _M1
            h = h ^ (h >> np.uint32(15))
            h = h * _M2
            h = h ^ (h >> np.uint32(16))
    return h


def hash_unit(*ints, seed=0):
    """Uniform floats in [0, 1) from integers."""
    return (hash_u32(*ints, seed=seed) >> np.uint32(8)).astype(np.float64) * (1.0 / 16777216.0)


_LATTICES = {}
_LATTICE_SIZE = 1024


def lattice(ix, iy, seed):
    """hash_unit on a 1024 x 1024 lattice that repeats: a table look-up instead of hashing
    every pixel."""
    table = _LATTICES.get(seed)
    if table is None:
        j, i = np.meshgrid(np.arange(_LATTICE_SIZE), np.arange(_LATTICE_SIZE))
        table = hash_unit(j, i, seed=seed).ravel()
        _LATTICES[seed] = table
    mask = _LATTICE_SIZE - 1
    return table[(iy & mask) * _LATTICE_SIZE + (ix & mask)]


def value_noise(X, Y, seed):
    """Smooth value noise in -1..1 with unit cell size."""
    fx, fy = np.floor(X), np.floor(Y)
    tx, ty = X - fx, Y - fy
    ix, iy = fx.astype(np.int64), fy.astype(np.int64)
    ux = tx * tx * tx * (tx * (tx * 6.0 - 15.0) + 10.0)
    uy = ty * ty * ty * (ty * (ty * 6.0 - 15.0) + 10.0)
    a = lattice(ix, iy, seed)
    b = lattice(ix + 1, iy, seed)
    c = lattice(ix, iy + 1, seed)
    d = lattice(ix + 1, iy + 1, seed)
    v = a + (b - a) * ux + (c - a) * uy + (a - b - c + d) * ux * uy
    return v * 2.0 - 1.0


def fbm(X, Y, seed, octaves=5, lacunarity=2.03, gain=0.5):
    total = np.zeros_like(X)
    amp, norm = 1.0, 0.0
    # Each octave is turned by a fixed angle so the lattice never lines up.
    c, s = 0.8, 0.6
    x, y = X, Y
    for o in range(octaves):
        total += amp * value_noise(x, y, seed + 101 * o)
        norm += amp
        x, y = (x * c - y * s) * lacunarity + 17.3, (x * s + y * c) * lacunarity - 9.1
        amp *= gain
    return total / norm


class Rng:
    """A small deterministic generator (xorshift32) for scattering stars and flakes."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF or 0x9E3779B9

    def next(self):
        s = self.state
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        self.state = s
        return (s >> 8) * (1.0 / 16777216.0)

    def uniform(self, lo, hi):
        return lo + (hi - lo) * self.next()


# --------------------------------------------------------------------------------------------
# Separable box blur (cumulative sums: sequential additions, same bits everywhere)


def box_blur(img, radius_px):
    r = int(radius_px)
    if r <= 0:
        return img.copy()
    out = img
    for axis in (0, 1):
        pad = [(0, 0)] * out.ndim
        pad[axis] = (r + 1, r)
        p = np.pad(out, pad, mode="edge")
        c = np.cumsum(p, axis=axis)
        n = out.shape[axis]
        hi = np.take(c, np.arange(2 * r + 1, 2 * r + 1 + n), axis=axis)
        lo = np.take(c, np.arange(0, n), axis=axis)
        out = (hi - lo) / (2 * r + 1)
    return out


def soft_blur(img, radius_px, passes=3):
    """Three box passes approximate a Gaussian."""
    out = img
    for _ in range(passes):
        out = box_blur(out, radius_px)
    return out


# --------------------------------------------------------------------------------------------
# Cairo masks


def cairo_mask(canvas, draw):
    """Renders draw(ctx) (in design units) into an 8-bit coverage mask of the canvas."""
    surf = cairo.ImageSurface(cairo.FORMAT_A8, canvas.w, canvas.h)
    ctx = cairo.Context(surf)
    ctx.translate(canvas.ox, canvas.oy)
    ctx.scale(canvas.scale, canvas.scale)
    ctx.set_antialias(cairo.ANTIALIAS_GRAY)
    draw(ctx)
    surf.flush()
    stride = surf.get_stride()
    buf = np.frombuffer(surf.get_data(), dtype=np.uint8).reshape(canvas.h, stride)[:, :canvas.w]
    return buf.astype(np.float64) / 255.0


def emboss_normals(mask, radius_px, depth):
    """Normals of a rounded relief made from a coverage mask: the mask is softened into a
    height field whose slopes give the normal."""
    hgt = soft_blur(mask, radius_px) * depth
    gx = np.zeros_like(hgt)
    gy = np.zeros_like(hgt)
    gx[:, 1:-1] = (hgt[:, 2:] - hgt[:, :-2]) * 0.5
    gy[1:-1, :] = (hgt[2:, :] - hgt[:-2, :]) * 0.5
    return normalize3(-gx, -gy, np.ones_like(hgt))


# --------------------------------------------------------------------------------------------
# Light and materials. Screen axes: x right, y down, z towards the viewer.

KEY = normalize3(-0.55, -0.62, 0.56)  # the light from the upper left
FILL = normalize3(0.62, 0.45, 0.64)


def lambert(n, light=KEY):
    return saturate(n[0] * light[0] + n[1] * light[1] + n[2] * light[2])


def specular(n, power_steps=5, light=KEY):
    """Blinn highlight with a power of 2^power_steps, computed by repeated squaring."""
    hx, hy, hz = normalize3(light[0], light[1], light[2] + 1.0)
    s = saturate(n[0] * hx + n[1] * hy + n[2] * hz)
    for _ in range(power_steps):
        s = s * s
    return s


def reflect_view(n):
    nx, ny, nz = n
    return 2.0 * nz * nx, 2.0 * nz * ny, 2.0 * nz * nz - 1.0


def studio_env(r):
    """Brightness a mirror finish reflects for reflection direction r: a dim room with a large
    soft box at the upper left, a weaker strip at the lower right and a bright horizon line."""
    rx, ry, rz = r
    ceiling = 0.17 + 0.2 * saturate(rz)
    ground = 0.05 + 0.06 * saturate(1.0 + rz)
    base = np.where(rz >= 0.0, ceiling, ground)
    horizon = 0.32 * bump(rz - 0.05, 0.22)
    key = smoothstep(0.72, 0.93, rx * KEY[0] + ry * KEY[1] + rz * KEY[2])
    fill = smoothstep(0.55, 0.9, rx * FILL[0] + ry * FILL[1] + rz * FILL[2])
    return base + horizon + 1.05 * key + 0.28 * fill


def chrome(n, tint=(1.0, 0.992, 0.975), gain=1.0, lift=0.0):
    v = studio_env(reflect_view(n)) * gain + lift
    return np.clip(v[..., None] * np.asarray(tint), 0.0, 1.0)


# --------------------------------------------------------------------------------------------
# The load-time warm grade and its inverse


def warm_grade(rgb):
    """The grade the editor applies at load (0..255 floats), for checking the pre-compensation."""
    r, g, b = rgb[..., 0], rgb[..., 1], rgb[..., 2]
    w = np.clip((r - b) / 64.0, 0.0, 1.0)
    r2 = np.clip((0.1 * w + 1.0) * r, 0, 255)
    g2 = np.clip((0.08 * w + 1.0) * g, 0, 255)
    b2 = np.clip((-0.36 * w + 1.0) * b, 0, 255)
    out = np.stack([r2, g2, b2], axis=-1)
    mx = out.max(axis=-1)
    mn = out.min(axis=-1)
    sat = (mx - mn) / np.maximum(mx, 1e-9)
    limit = (mx > 1.0) & (sat > 0.68)
    f = 0.68 * mx / np.maximum(mx - mn, 1.0)
    limited = mx[..., None] - (mx[..., None] - out) * f[..., None]
    return np.where(limit[..., None], limited, out)


def pre_cool(rgb):
    """The colour that the load-time warm grade turns into rgb (0..255 floats): the graded
    images are drawn through this so that they look as designed once the editor has warmed
    them. Saturation above the grade's limit of 0.68 is not restored."""
    target = rgb
    # The warmth w that the grade will see is the root of w = clamp((R - B) / 64) with R and B
    # the source channels; that difference falls as w rises, so bisection finds it.
    lo = np.zeros(target.shape[:-1])
    hi = np.ones(target.shape[:-1])
    for _ in range(40):
        w = (lo + hi) * 0.5
        implied = (target[..., 0] / (1.0 + 0.1 * w) - target[..., 2] / (1.0 - 0.36 * w)) / 64.0
        above = implied > w
        lo = np.where(above, w, lo)
        hi = np.where(above, hi, w)
    w = (lo + hi) * 0.5
    src = np.stack([
        target[..., 0] / (1.0 + 0.1 * w),
        target[..., 1] / (1.0 + 0.08 * w),
        target[..., 2] / (1.0 - 0.36 * w),
    ], axis=-1)
    return np.clip(src, 0.0, 255.0)


def median_luminance(rgba):
    """The editor's median luminance: every fourth row and column, alpha >= 200."""
    sample = rgba[::4, ::4].reshape(-1, 4).astype(np.float64)
    sample = sample[sample[:, 3] >= 200]
    if len(sample) == 0:
        return 0
    lum = 0.7152 * sample[:, 1] + 0.2126 * sample[:, 0] + 0.0722 * sample[:, 2]
    bins = np.bincount(np.clip(np.rint(lum), 0, 255).astype(np.int64), minlength=256)
    cumulative = np.cumsum(bins)
    return int(np.argmax(2 * cumulative >= len(sample)))
