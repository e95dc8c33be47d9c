"""Image making for the demo game folder: a small raster with procedural patterns, and writers for the two
formats the editor reads, uncompressed TGA (8-bit grey, 24-bit and 32-bit colour) and DDS (DXT1 and DXT5, with
a full mip chain).

Everything here is integer arithmetic or IEEE float arithmetic with +, -, * and / only (no sin, exp or pow),
so the bytes are the same on every machine and every run. Patterns are made to tile: noise lattices wrap at
the image size.
"""
import struct


# --- deterministic noise ------------------------------------------------------------------------------------

def hash32(*values):
    """A 32-bit mix of small integers (the 'lowbias32' finaliser applied to a running combination)."""
    h = 0x9E3779B9
    for v in values:
        h = (h ^ (v & 0xFFFFFFFF)) & 0xFFFFFFFF
        h ^= h >> 16
        h = (h * 0x7FEB352D) & 0xFFFFFFFF
        h ^= h >> 15
        h = (h * 0x846CA68B) & 0xFFFFFFFF
        h ^= h >> 16
    return h


def unit(*values):
    """A value in [0, 1) from the hash of the values."""
    return hash32(*values) / 4294967296.0


class ValueNoise:
    """Tileable value noise: a lattice of period x period random values, smoothly interpolated."""

    def __init__(self, seed, period):
        self.period = period
        self.lattice = [[unit(seed, x, y) for x in range(period)] for y in range(period)]

    def at(self, x, y):
        """x, y in lattice cells (floats); wraps at the period."""
        xi, yi = int(x // 1), int(y // 1)
        fx, fy = x - xi, y - yi
        sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        p = self.period
        row0, row1 = self.lattice[yi % p], self.lattice[(yi + 1) % p]
        a, b = row0[xi % p], row0[(xi + 1) % p]
        c, d = row1[xi % p], row1[(xi + 1) % p]
        top = a + (b - a) * sx
        bottom = c + (d - c) * sx
        return top + (bottom - top) * sy


class Fbm:
    """Sum of noise octaves over an image of `size` pixels; `base` lattice cells across the image at octave 0."""

    def __init__(self, seed, size, base=4, octaves=4):
        self.size = size
        self.octaves = [(ValueNoise(seed * 31 + o, base << o), base << o, 1.0 / (1 << o)) for o in range(octaves)]
        self.norm = sum(w for _, _, w in self.octaves)

    def at(self, x, y):
        total = 0.0
        for noise, cells, weight in self.octaves:
            total += noise.at(x * cells / self.size, y * cells / self.size) * weight
        return total / self.norm


# --- raster ---------------------------------------------------------------------------------------------------

def clamp8(v):
    v = int(v + 0.5) if v >= 0 else 0
    return 255 if v > 255 else v


class Image:
    """width x height pixels of (r, g, b, a) integers 0..255, rows top first."""

    def __init__(self, width, height, fill=(0, 0, 0, 255)):
        self.width, self.height = width, height
        self.pixels = [list(fill) for _ in range(width * height)]

    def get(self, x, y):
        return self.pixels[(y % self.height) * self.width + (x % self.width)]

    def set(self, x, y, rgba):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y * self.width + x] = [clamp8(c) for c in rgba]

    def fill(self, fn):
        """fn(x, y) -> (r, g, b, a) floats."""
        for y in range(self.height):
            for x in range(self.width):
                self.pixels[y * self.width + x] = [clamp8(c) for c in fn(x, y)]

    def blend(self, x, y, rgb, alpha):
        """Paints rgb over the pixel with coverage alpha (0..1), keeping the pixel's own alpha."""
        if 0 <= x < self.width and 0 <= y < self.height:
            p = self.pixels[y * self.width + x]
            for k in range(3):
                p[k] = clamp8(p[k] + (rgb[k] - p[k]) * alpha)

    def rect(self, x0, y0, x1, y1, rgba):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.pixels[y * self.width + x] = [clamp8(c) for c in rgba]

    def disc(self, cx, cy, radius, rgba):
        r2 = radius * radius
        for y in range(max(0, int(cy - radius) - 1), min(self.height, int(cy + radius) + 2)):
            for x in range(max(0, int(cx - radius) - 1), min(self.width, int(cx + radius) + 2)):
                dx, dy = x + 0.5 - cx, y + 0.5 - cy
                if dx * dx + dy * dy <= r2:
                    self.pixels[y * self.width + x] = [clamp8(c) for c in rgba]

    def polygon(self, points, rgba):
        """Fills a convex or concave polygon (even-odd rule at pixel centres)."""
        ys = [p[1] for p in points]
        for y in range(max(0, int(min(ys))), min(self.height, int(max(ys)) + 1)):
            py = y + 0.5
            crossings = []
            for i in range(len(points)):
                (x0, y0), (x1, y1) = points[i], points[(i + 1) % len(points)]
                if (y0 <= py < y1) or (y1 <= py < y0):
                    crossings.append(x0 + (py - y0) * (x1 - x0) / (y1 - y0))
            crossings.sort()
            for k in range(0, len(crossings) - 1, 2):
                for x in range(max(0, int(crossings[k] + 0.5)), min(self.width, int(crossings[k + 1] + 0.5))):
                    self.pixels[y * self.width + x] = [clamp8(c) for c in rgba]

    def halved(self):
        """The 2 x 2 box reduction (sides never below 1)."""
        w, h = max(1, self.width // 2), max(1, self.height // 2)
        out = Image(w, h)
        for y in range(h):
            for x in range(w):
                quad = [self.get(min(2 * x + i, self.width - 1), min(2 * y + j, self.height - 1))
                        for j in range(2) for i in range(2)]
                out.pixels[y * w + x] = [(sum(q[c] for q in quad) + 2) // 4 for c in range(4)]
        return out


# --- TGA --------------------------------------------------------------------------------------------------------

def tga_bytes(image, bits):
    """Uncompressed TGA, rows top first (descriptor bit 5): 8 (grey from red), 24 (BGR) or 32 (BGRA) bits."""
    image_type = 3 if bits == 8 else 2
    descriptor = 0x20 | (8 if bits == 32 else 0)
    header = struct.pack('<BBBHHBHHHHBB', 0, 0, image_type, 0, 0, 0, 0, 0, image.width, image.height, bits,
                         descriptor)
    body = bytearray()
    for r, g, b, a in image.pixels:
        if bits == 8:
            body.append(r)
        elif bits == 24:
            body += bytes((b, g, r))
        else:
            body += bytes((b, g, r, a))
    return header + bytes(body)


# --- DXT1 / DXT5 ------------------------------------------------------------------------------------------------

def to565(rgb):
    return ((rgb[0] >> 3) << 11) | ((rgb[1] >> 2) << 5) | (rgb[2] >> 3)


def from565(c):
    """The game's widening: a plain shift."""
    return ((c >> 11) << 3, ((c >> 5) & 63) << 2, (c & 31) << 3)


def block_pixels(image, bx, by):
    """The 16 pixels of a 4 x 4 block, edge pixels repeated where the image is smaller."""
    return [image.get(min(bx * 4 + i, image.width - 1), min(by * 4 + j, image.height - 1))
            for j in range(4) for i in range(4)]


def colour_block(pixels):
    """8 bytes of a four-colour DXT block: end points from the brightest and darkest pixel (by luma)."""
    def luma(p):
        return 299 * p[0] + 587 * p[1] + 114 * p[2]
    hi = max(pixels, key=luma)
    lo = min(pixels, key=luma)
    c0, c1 = to565(hi), to565(lo)
    if c0 < c1:
        c0, c1 = c1, c0
    if c0 == c1:
        return struct.pack('<HHI', c0, c1, 0)
    e0, e1 = from565(c0), from565(c1)
    palette = [e0, e1, tuple((2 * a + b) // 3 for a, b in zip(e0, e1)), tuple((a + 2 * b) // 3 for a, b in zip(e0, e1))]
    bits = 0
    for i, p in enumerate(pixels):
        best = min(range(4), key=lambda k: sum((p[c] - palette[k][c]) ** 2 for c in range(3)))
        bits |= best << (2 * i)
    return struct.pack('<HHI', c0, c1, bits)


def alpha_block(pixels):
    """8 bytes of a DXT5 alpha block in its eight-value mode (a0 > a1), or a constant alpha."""
    alphas = [p[3] for p in pixels]
    a0, a1 = max(alphas), min(alphas)
    if a0 == a1:
        return bytes((a0, a1, 0, 0, 0, 0, 0, 0))
    palette = [a0, a1] + [((7 - k) * a0 + k * a1) // 7 for k in range(1, 7)]
    bits = 0
    for i, a in enumerate(alphas):
        best = min(range(8), key=lambda k: abs(a - palette[k]))
        bits |= best << (3 * i)
    return bytes((a0, a1)) + bits.to_bytes(6, 'little')


def dxt_level(image, four_cc):
    out = bytearray()
    for by in range((image.height + 3) // 4):
        for bx in range((image.width + 3) // 4):
            pixels = block_pixels(image, bx, by)
            if four_cc == b'DXT5':
                out += alpha_block(pixels)
            out += colour_block(pixels)
    return bytes(out)


def dds_bytes(image, four_cc):
    """A DDS file of DXT1 or DXT5 blocks with every mip level down to 1 x 1."""
    levels = [image]
    while levels[-1].width > 1 or levels[-1].height > 1:
        levels.append(levels[-1].halved())
    data = [dxt_level(level, four_cc) for level in levels]
    DDSD_CAPS, DDSD_HEIGHT, DDSD_WIDTH, DDSD_PIXELFORMAT = 0x1, 0x2, 0x4, 0x1000
    DDSD_MIPMAPCOUNT, DDSD_LINEARSIZE = 0x20000, 0x80000
    flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT | DDSD_LINEARSIZE
    DDPF_FOURCC = 0x4
    DDSCAPS_COMPLEX, DDSCAPS_TEXTURE, DDSCAPS_MIPMAP = 0x8, 0x1000, 0x400000
    header = struct.pack('<4sIIIIIII', b'DDS ', 124, flags, image.height, image.width, len(data[0]), 0, len(levels))
    header += b'\0' * 44
    header += struct.pack('<II4sIIIII', 32, DDPF_FOURCC, four_cc, 0, 0, 0, 0, 0)
    header += struct.pack('<IIIII', DDSCAPS_COMPLEX | DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0, 0)
    return header + b''.join(data)
