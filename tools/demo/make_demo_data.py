#!/usr/bin/env python3
"""Writes the generated files of the demo game folder (demo/): every texture, mesh and material script, and the
folders that tools/make_demo.sh packs into the ".fs" archives.

    make_demo_data.py <demo folder> <archive staging folder>

What is written (paths inside the game folder; class folders under Textures and Scripts\\Materials match):
  Brackenhold\\brush.tga, border.tga             the editor's own box-outline and texture-border images
  Brackenhold\\Brushes\\<dir>\\<name>.msh, _th.tga  custom brushes and their 64 x 64 thumbnails
  entities_textures\\*.tga                        entity bitmaps and preview-mesh surfaces
  entities_meshes\\medkit.msh                     a preview mesh (MESH in the entity definitions)
  Models\\soldier\\soldier.msh                     the actor model: head, body and legs, plus a hidden hull
  Textures\\<class>\\*.tga|*.dds                   materials and decals (TGA 8/24/32-bit, DDS DXT1 and DXT5)
  Scripts\\Materials\\<class>\\*.mtl               one material script per material
The hand-written definition files (entities.def, the script syntax, actor and weapon definitions, dir_groups.def,
mpgames.def) live in demo/ as they are.

The staging folder receives two trees: Data\\base (the "metal" class, packed into Data\\base.fs) and
Addons\\metal_update (a newer plate texture and script, packed into Addons\\metal_update.fs, which overrides
base.fs). All art is procedural and our own; every run writes the same bytes.
"""
import os
import sys

sys.dont_write_bytecode = True  # nothing but the demo files lands in the tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from demo_images import Fbm, Image, ValueNoise, clamp8, dds_bytes, hash32, tga_bytes, unit  # noqa: E402
from demo_meshes import SHOWN, Surface, cylinder, disc, mesh_file  # noqa: E402


def write(root, path, data):
    full = os.path.join(root, *path.split('\\'))
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'wb') as f:
        f.write(data)


def mix(a, b, t):
    return [a[k] + (b[k] - a[k]) * t for k in range(len(a))]


def shade(rgb, f, alpha=255):
    return (rgb[0] * f, rgb[1] * f, rgb[2] * f, alpha)


def painted(width, height, px, background=(0, 0, 0, 255)):
    """An image whose every pixel is px(x, y)."""
    image = Image(width, height, background)
    image.fill(px)
    return image


def radial(x, y, size):
    """Squared distance of the pixel's centre from the image's centre, 1 at the middle of an edge."""
    c = size / 2
    dx, dy = x + 0.5 - c, y + 0.5 - c
    return (dx * dx + dy * dy) / (c * c)


# --- editor images ------------------------------------------------------------------------------------------

def brush_outline():
    """Dashes for the drag and selection boxes: lines sample the row at v = 0.5625 and repeat every 8 pixels,
    so the left half of the image is opaque white and the right half clear (4 pixels on, 4 off)."""
    return painted(32, 32, lambda x, y: (255, 255, 255, 255 if x < 16 else 0))


def texture_border():
    """The border overlay: a clear image with a two-pixel yellow frame at the texture's edges."""
    return painted(64, 64, lambda x, y: (255, 220, 0, 255 if min(x, y, 63 - x, 63 - y) < 2 else 0))


# --- material textures --------------------------------------------------------------------------------------

def bricks(size, seed, base, mortar, brick_w, brick_h, gap, grime):
    noise = Fbm(seed, size, 8, 4)
    rows = size // brick_h

    def px(x, y):
        row = y // brick_h
        shift = (brick_w // 2) * (row % 2)
        col = ((x + shift) % size) // brick_w
        inside_x = (x + shift) % brick_w
        inside_y = y % brick_h
        n = noise.at(x, y)
        if inside_x < gap or inside_y < gap:
            return shade(mortar, 0.8 + 0.4 * n)
        tone = 0.75 + 0.35 * unit(seed, row % rows, col)
        f = tone * (0.85 + 0.3 * n)
        rgb = mix(base, (90, 80, 60), grime * n * n)
        edge = min(inside_x - gap, inside_y - gap, brick_w - 1 - inside_x, brick_h - 1 - inside_y)
        if edge < 2:
            f *= 0.85
        return shade(rgb, f)
    return painted(size, size, px)


def concrete(size, seed, tint, groove):
    noise = Fbm(seed, size, 4, 5)
    fine = ValueNoise(seed + 7, size // 2)

    def px(x, y):
        n = noise.at(x, y)
        speck = fine.at(x * 0.5, y * 0.5)
        f = 0.7 + 0.35 * n + (0.12 if speck > 0.93 else 0.0) - (0.12 if speck < 0.05 else 0.0)
        if groove and (x % groove < 2 or y % groove < 2):
            f *= 0.55
        return shade(tint, f)
    return painted(size, size, px)


def metal_plate(size, seed, tint, rivet_inset):
    streaks = ValueNoise(seed, 32)
    noise = Fbm(seed + 1, size, 4, 4)
    rivets = [(rivet_inset, rivet_inset), (size - rivet_inset, rivet_inset), (rivet_inset, size - rivet_inset),
              (size - rivet_inset, size - rivet_inset)]

    def px(x, y):
        f = 0.75 + 0.15 * streaks.at(x * 32 / size, y * 2 / size) + 0.15 * noise.at(x, y)
        edge = min(x, y, size - 1 - x, size - 1 - y)
        if edge < 3:
            f *= 0.6 if edge == 0 else 1.15
        for rx, ry in rivets:
            dx, dy = x + 0.5 - rx, y + 0.5 - ry
            d2 = dx * dx + dy * dy
            r = size / 32
            if d2 <= r * r:
                f = 1.1 - 0.5 * (dx + dy) / (2 * r)  # lit from the top left
        return shade(tint, f)
    return painted(size, size, px)


def rust(size, seed):
    noise = Fbm(seed, size, 4, 5)
    spots = Fbm(seed + 3, size, 8, 3)

    def px(x, y):
        n, s = noise.at(x, y), spots.at(x, y)
        rgb = mix((120, 120, 125), (140, 70, 30), min(1.0, max(0.0, (s - 0.35) * 3)))
        return shade(rgb, 0.7 + 0.4 * n)
    return painted(size, size, px)


def light_panel(size):
    """A lamp panel: a bright diffuser in a dark frame (its material glows)."""
    def px(x, y):
        edge = min(x, y, size - 1 - x, size - 1 - y)
        if edge < 6:
            return (60, 62, 66, 255)
        glow = 1.0 - 0.15 * radial(x, y, size)
        return (255 * glow, 245 * glow, 220 * glow, 255)
    return painted(size, size, px)


def planks(size, seed, tint, plank_w, frame):
    grain = ValueNoise(seed, 16)
    knots = Fbm(seed + 5, size, 8, 2)

    def px(x, y):
        plank = x // plank_w
        local = x % plank_w
        g = grain.at(plank * 3.7 + local * 8 / plank_w, y * 16 / size * 0.25)
        rings = (g * 12) % 1.0
        f = 0.75 + 0.2 * rings + 0.15 * unit(seed, plank) - 0.2 * max(0.0, knots.at(x, y) - 0.7)
        if local < 2:
            f *= 0.5
        if frame and min(x, y, size - 1 - x, size - 1 - y) < frame:
            f *= 0.8
            if min(x, y, size - 1 - x, size - 1 - y) < 2:
                f *= 0.6
        return shade(tint, f)
    return painted(size, size, px)


def grass(size, seed):
    noise = Fbm(seed, size, 4, 5)
    blades = ValueNoise(seed + 9, size)

    def px(x, y):
        n = noise.at(x, y)
        b = blades.at(x, y * 0.25)
        rgb = mix((60, 110, 35), (110, 150, 50), n)
        return shade(rgb, 0.7 + 0.5 * b)
    return painted(size, size, px)


def dirt(size, seed):
    noise = Fbm(seed, size, 4, 5)
    pebbles = ValueNoise(seed + 4, size // 4)

    def px(x, y):
        n = noise.at(x, y)
        p = pebbles.at(x / 4, y / 4)
        rgb = mix((95, 70, 45), (130, 105, 75), n)
        if p > 0.8:
            rgb = mix(rgb, (150, 145, 135), (p - 0.8) * 5)
        return shade(rgb, 0.75 + 0.3 * n)
    return painted(size, size, px)


def glass(size):
    """See-through window glass: a faint blue tint of low alpha with streaks, in an opaque frame."""
    streak = ValueNoise(11, 8)

    def px(x, y):
        edge = min(x, y, size - 1 - x, size - 1 - y)
        if edge < 4:
            return (70, 75, 80, 255)
        s = streak.at((x + y) * 8 / size, 0.0)
        return (150 + 60 * s, 190 + 40 * s, 220, 60 + 50 * s)
    return painted(size, size, px)


def grate(size, seed, cell, bar):
    """Floor grating: bars with clear holes between them (alpha 0 or 255)."""
    noise = Fbm(seed, size, 4, 3)

    def px(x, y):
        on = x % cell < bar or y % cell < bar
        f = 0.6 + 0.4 * noise.at(x, y)
        if x % cell == 0 or y % cell == 0:
            f *= 1.2
        return shade((125, 125, 118), f, 255 if on else 0)
    return painted(size, size, px)


def chain_fence(size):
    """Chain-link fence: diagonal wires, clear between them."""
    def px(x, y):
        a, b = (x + y) % 16, (x - y) % 16
        wire = a < 2 or b < 2
        f = 0.9 if a < 1 or b < 1 else 0.7
        return shade((170, 170, 165), f, 255 if wire else 0)
    return painted(size, size, px)


def bullet_hole(size):
    """A bullet-hole decal: a dark core and a cracked rim that fades into the wall (alpha)."""
    c = size / 2

    def px(x, y):
        dx, dy = x + 0.5 - c, y + 0.5 - c
        d = radial(x, y, size)
        if d < 0.04:
            return (10, 8, 6, 255)
        if d < 0.16:
            return (40, 36, 30, 230)
        crack = hash32(int((dx * 8) // c), int((dy * 8) // c)) % 7 == 0
        a = max(0.0, 1.0 - d) * (200 if crack else 110)
        return (60, 55, 50, a)
    return painted(size, size, px)


def scorch(size, seed):
    """A scorch mark: blotchy soot whose alpha falls off from the centre."""
    noise = Fbm(seed, size, 4, 4)

    def px(x, y):
        d = radial(x, y, size)
        a = max(0.0, 1.0 - d * (0.8 + 0.6 * noise.at(x, y))) * 255
        return (25, 20, 15, a)
    return painted(size, size, px)


def arrow_sign(size):
    """A yellow arrow decal on a clear background."""
    image = Image(size, size, (0, 0, 0, 0))
    s = size / 128
    image.polygon([(16 * s, 52 * s), (72 * s, 52 * s), (72 * s, 24 * s), (116 * s, 64 * s), (72 * s, 104 * s),
                   (72 * s, 76 * s), (16 * s, 76 * s)], (250, 200, 20, 255))
    return image


def skin(size, seed, base, detail):
    """A soldier skin: cloth or face tones with a little noise and the parts' own marks."""
    noise = Fbm(seed, size, 4, 4)
    image = Image(size, size)
    image.fill(lambda x, y: shade(base, 0.8 + 0.3 * noise.at(x, y)))
    detail(image)
    return image


def head_marks(visor):
    def draw(image):
        w = image.width
        image.rect(w // 4, w * 3 // 8, w * 3 // 4, w // 2, visor)
        image.rect(0, 0, w, w // 6, (70, 80, 55, 255))
    return draw


def body_marks(image):
    w = image.width
    image.rect(w * 3 // 8, 0, w * 5 // 8, w, (60, 50, 35, 255))  # strap
    image.rect(w // 8, w // 4, w // 4, w * 3 // 8, (180, 170, 90, 255))  # badge


def legs_marks(image):
    w = image.width
    image.rect(0, w * 3 // 4, w, w, (35, 30, 25, 255))  # boots


def flat(size, rgb, bits=24):
    return painted(size, size, lambda x, y: (rgb[0], rgb[1], rgb[2], 255))


def cube_strip(size):
    """A reflection cube map: six square faces stacked vertically (sky above, ground below)."""
    tones = [(150, 170, 200), (140, 160, 190), (190, 210, 240), (90, 85, 75), (145, 165, 195), (135, 155, 185)]

    def px(x, y):
        face = y // size
        f = 0.9 + 0.1 * (y % size) / size
        return shade(tones[face], f)
    return painted(size, size * 6, px)


def fog(size, seed):
    noise = Fbm(seed, size, 2, 3)
    return painted(size, size, lambda x, y: shade((170, 180, 190), 0.85 + 0.2 * noise.at(x, y)))


def gloss(size, seed):
    noise = Fbm(seed, size, 4, 3)
    return painted(size, size, lambda x, y: (64 + 64 * noise.at(x, y),) * 3 + (255,))


# --- entity bitmaps and preview surfaces --------------------------------------------------------------------

def icon(draw, size=64):
    image = Image(size, size, (0, 0, 0, 0))
    draw(image)
    return image


def bulb(image):
    image.disc(32, 26, 18, (255, 230, 120, 255))
    image.rect(24, 42, 40, 54, (150, 150, 150, 255))
    image.rect(26, 54, 38, 58, (90, 90, 90, 255))


def speaker(image):
    image.rect(10, 24, 24, 40, (200, 200, 200, 255))
    image.polygon([(24, 24), (40, 10), (40, 54), (24, 40)], (200, 200, 200, 255))
    for r in (10, 16):
        for k in range(-r, r + 1):
            image.set(44 + r - abs(k) // 3, 32 + k, (120, 200, 255, 255))


def camera_icon(image):
    image.rect(8, 20, 44, 46, (80, 80, 90, 255))
    image.polygon([(44, 28), (58, 20), (58, 46), (44, 38)], (80, 80, 90, 255))
    image.disc(20, 16, 8, (120, 120, 130, 255))
    image.disc(36, 16, 8, (120, 120, 130, 255))


def eye_icon(image):
    image.polygon([(4, 32), (32, 14), (60, 32), (32, 50)], (240, 240, 240, 255))
    image.disc(32, 32, 11, (40, 120, 200, 255))
    image.disc(32, 32, 5, (10, 10, 10, 255))


def star_icon(image):
    image.polygon([(32, 4), (40, 24), (60, 32), (40, 40), (32, 60), (24, 40), (4, 32), (24, 24)],
                  (255, 240, 200, 255))
    image.disc(32, 32, 8, (255, 255, 255, 255))


def sparks_icon(image):
    for k in range(12):
        x, y = 8 + hash32(1, k) % 48, 8 + hash32(2, k) % 48
        image.disc(x, y, 2 + hash32(3, k) % 4, (255, 120 + hash32(4, k) % 120, 20, 255))


def medkit_case(size):
    image = Image(size, size)
    image.fill(lambda x, y: (235, 235, 230, 255) if min(x, y, size - 1 - x, size - 1 - y) > 2 else (150, 150, 150, 255))
    image.rect(size * 3 // 8, size // 8, size * 5 // 8, size * 7 // 8, (210, 30, 30, 255))
    image.rect(size // 8, size * 3 // 8, size * 7 // 8, size * 5 // 8, (210, 30, 30, 255))
    return image


# --- thumbnails of custom brushes ---------------------------------------------------------------------------

def crate_thumbnail():
    """A 64 x 64 view of the crate from above the front right: three faces in three shades of wood."""
    image = Image(64, 64, (64, 64, 64, 255))
    image.polygon([(32, 6), (58, 18), (32, 30), (6, 18)], (196, 150, 90, 255))  # top
    image.polygon([(6, 18), (32, 30), (32, 60), (6, 46)], (150, 110, 60, 255))  # left
    image.polygon([(32, 30), (58, 18), (58, 46), (32, 60)], (120, 85, 45, 255))  # right
    return image


def pillar_thumbnail():
    image = Image(64, 64, (64, 64, 64, 255))
    for x in range(20, 44):
        t = (x - 20) / 23
        f = 0.55 + 0.6 * t * (1 - t) * 4 * 0.5
        for y in range(10, 56):
            image.set(x, y, shade((180, 180, 175), f))
    image.rect(16, 6, 48, 10, (200, 200, 195, 255))
    image.rect(16, 56, 48, 60, (150, 150, 145, 255))
    return image


# --- meshes -------------------------------------------------------------------------------------------------

def crate_mesh():
    s = Surface('crate', 'crate')
    s.box((-32.0, -32.0, -32.0), (32.0, 32.0, 32.0))
    return mesh_file([s], 'Brackenhold demo: crate 64 x 64 x 64')


def pillar_mesh():
    shaft = Surface('shaft', 'wall')
    cylinder(shaft, 20.0, 8.0, 184.0)
    plinth = Surface('plinth', 'floor')
    plinth.box((-28.0, 0.0, -28.0), (28.0, 8.0, 28.0), faces='+x-x+z-z-y')
    plinth.box((-28.0, 184.0, -28.0), (28.0, 192.0, 28.0), faces='+x-x+z-z+y')
    disc(plinth, 20.0, 8.0, True)
    disc(plinth, 20.0, 184.0, False)
    return mesh_file([shaft, plinth], 'Brackenhold demo: pillar 56 x 192 x 56')


def medkit_mesh():
    case = Surface('case', 'medkit')
    case.box((-16.0, 0.0, -10.0), (16.0, 20.0, 10.0))
    handle = Surface('handle', 'medkit_handle')
    handle.box((-8.0, 20.0, -2.0), (-6.0, 26.0, 2.0), faces='+x-x+z-z')
    handle.box((6.0, 20.0, -2.0), (8.0, 26.0, 2.0), faces='+x-x+z-z')
    handle.box((-8.0, 26.0, -2.0), (8.0, 28.0, 2.0))
    return mesh_file([case, handle], 'Brackenhold demo: medkit preview')


def soldier_mesh():
    """Model units: feet at y = 0, head at 72; the editor centres it. The hull (flags 1, without the shown
    value 4) is the model's collision box and no preview surface."""
    head = Surface('head', 'head', SHOWN | 1)
    head.box((-6.0, 60.0, -6.0), (6.0, 72.0, 6.0))
    body = Surface('body', 'body', SHOWN)
    body.box((-12.0, 34.0, -6.0), (12.0, 60.0, 6.0))
    body.box((-17.0, 36.0, -4.0), (-12.0, 58.0, 4.0), faces='+y-y+z-z-x')  # arms
    body.box((12.0, 36.0, -4.0), (17.0, 58.0, 4.0), faces='+y-y+z-z+x')
    legs = Surface('legs', 'legs', SHOWN)
    legs.box((-10.0, 0.0, -5.0), (-1.0, 34.0, 5.0))
    legs.box((1.0, 0.0, -5.0), (10.0, 34.0, 5.0))
    hull = Surface('hull', 'hull', 1)
    hull.box((-17.0, 0.0, -6.0), (17.0, 72.0, 6.0))
    return mesh_file([head, body, hull, legs], 'Brackenhold demo: soldier')


# --- material scripts ---------------------------------------------------------------------------------------

def material_script(diffuse, ambient='1.0', self_illumination='0, 0, 0', light='FALSE', extra=(), tail=''):
    """A material script in the layout the material window writes, with CR LF line ends."""
    lines = ['#Basic Material Properties', '{', '\tAMBIENT_INTENSITY = %s;' % ambient,
             '\tSELF_ILLUMINATION = %s;' % self_illumination, '\tLIGHT_ILLUMINATION = %s;' % light]
    lines += ['\t%s;' % e for e in extra]
    lines += ['\tDIFFUSE_MAP = %s;' % diffuse, '\tBUMP_MAP = common\\default_bump;', '\tBUMP_SCALE = 1.0;',
              '\tSPECULAR_INTENSITY = 0.0;', '\tSPECULAR_POWER = 1.0;', '\tGLOSS_MAP = common\\default_gloss;',
              '\tREFLECTION_MAP = common\\default_reflection;', '\tREFLECTION_INTENSITY = 0.0;',
              '\tLIGHT_REFLECTION = FALSE;', '}', '']
    return ('\r\n'.join(lines) + tail).encode('latin-1')


# (class, texture name, image maker, format, script keyword arguments)
def material_textures():
    return [
        ('wall_bricks', 'red_bricks', lambda: bricks(256, 1, (150, 60, 45), (170, 165, 150), 64, 32, 4, 0.3),
         'tga24', {}),
        ('wall_bricks', 'old_bricks', lambda: bricks(128, 2, (120, 95, 80), (110, 105, 95), 32, 16, 2, 0.9),
         'dxt1', {}),
        ('wall_concrete', 'floor', lambda: concrete(256, 3, (150, 148, 140), 128), 'tga24', {}),
        ('wall_concrete', 'wall', lambda: concrete(256, 4, (185, 182, 175), 0), 'dxt1', {}),
        ('wood', 'planks', lambda: planks(256, 5, (160, 115, 70), 32, 0), 'tga24', {}),
        ('wood', 'crate', lambda: planks(128, 6, (175, 130, 80), 16, 12), 'tga24', {}),
        ('nature', 'grass', lambda: grass(256, 7), 'tga24', {}),
        ('nature', 'dirt', lambda: dirt(128, 8), 'dxt1', {}),
        ('glass', 'window', lambda: glass(128), 'tga32', {'extra': ['DOUBLE_SIDED = TRUE']}),
        ('metal_grate', 'floor_grate', lambda: grate(128, 9, 16, 4), 'dxt5', {'extra': ['DOUBLE_SIDED = TRUE']}),
        ('metal_grate', 'fence', lambda: chain_fence(128), 'tga32', {'extra': ['DOUBLE_SIDED = TRUE']}),
        ('decals', 'bullet_hole', lambda: bullet_hole(64), 'dxt5', {}),
        ('decals', 'scorch', lambda: scorch(128, 10), 'tga32', {}),
        ('decals', 'arrow_sign', lambda: arrow_sign(128), 'tga32', {'self_illumination': '40, 32, 0'}),
        ('metal', 'light_panel', lambda: light_panel(64), 'tga24',
         {'ambient': '1.5', 'self_illumination': '255, 245, 220', 'light': 'TRUE'}),
        ('soldier', 'soldier_head', lambda: skin(64, 12, (200, 160, 130), head_marks((30, 30, 30, 255))), 'tga24', {}),
        ('soldier', 'officer_head', lambda: skin(64, 13, (190, 150, 120), head_marks((150, 20, 20, 255))), 'tga24', {}),
        ('soldier', 'soldier_body', lambda: skin(128, 14, (85, 100, 60), body_marks), 'tga24', {}),
        ('soldier', 'soldier_legs', lambda: skin(128, 15, (70, 80, 50), legs_marks), 'tga24', {}),
        ('common', 'default_bump', lambda: flat(64, (128, 128, 255)), 'tga24', {}),
        ('common', 'fog', lambda: fog(64, 16), 'tga24', {'extra': ['VOLUMETRIC_FOG = TRUE']}),
    ]


def texture_bytes(image, kind):
    if kind == 'tga8':
        return tga_bytes(image, 8)
    if kind == 'tga24':
        return tga_bytes(image, 24)
    if kind == 'tga32':
        return tga_bytes(image, 32)
    return dds_bytes(image, b'DXT1' if kind == 'dxt1' else b'DXT5')


def extension(kind):
    return '.dds' if kind.startswith('dxt') else '.tga'


def write_materials(demo):
    for cls, name, make, kind, script in material_textures():
        write(demo, 'Textures\\%s\\%s%s' % (cls, name, extension(kind)), texture_bytes(make(), kind))
        write(demo, 'Scripts\\Materials\\%s\\%s.mtl' % (cls, name), material_script('%s\\%s' % (cls, name), **script))
    # Textures without a material: the 8-bit gloss map and the reflection cube strip (height six times width).
    write(demo, 'Textures\\common\\default_gloss.tga', tga_bytes(gloss(64, 17), 8))
    write(demo, 'Textures\\common\\default_reflection.tga', tga_bytes(cube_strip(64), 24))
    # A terrain material that blends layers and a flickering lamp: their diffuse texture comes from the
    # section after "Layered Terrain" / "Procedural Shader".
    write(demo, 'Scripts\\Materials\\nature\\meadow.mtl', material_script(
        'LAYERED_TERRAIN', tail='\r\n'.join(['#Layered Terrain', '{', '\tLAYERS = 2;', '}', '#Layer 0', '{',
                                             '\tTexture = nature\\grass;', '\tScale = 4.0;', '}', '#Layer 1', '{',
                                             '\tTexture = nature\\dirt;', '\tScale = 2.0;', '}', ''])))
    write(demo, 'Scripts\\Materials\\metal\\flicker_panel.mtl', material_script(
        'PROCEDURAL_SHADER', self_illumination='255, 245, 220', light='TRUE',
        tail='\r\n'.join(['#Procedural Shader', '{', '\tFRAMES = 2;', '}', '#Frames', '{',
                          '\tAnimTexture = 0.25, metal\\light_panel;', '\tAnimTexture = 0.05, metal\\plate;',
                          '}', ''])))


def weapon(title, magazine, damage, slot):
    """A weapon definition; the editor only lists the files of Scripts\\Weapons by name."""
    lines = ['// Weapon definition of the demo game.', '#General', '{', '\tName = "%s";' % title,
             '\tMagazine = %d;' % magazine, '\tDamage = %d;' % damage, '\tSlot = %d;' % slot, '}', '']
    return '\r\n'.join(lines).encode('latin-1')


def write_archives(staging):
    """Data\\base: the metal class (textures and scripts). Addons\\metal_update: a newer plate."""
    base = os.path.join(staging, 'Data', 'base')
    write(base, 'Textures\\metal\\plate.tga', tga_bytes(metal_plate(128, 20, (130, 135, 145), 10), 24))
    write(base, 'Textures\\metal\\rust.dds', dds_bytes(rust(128, 21), b'DXT1'))
    write(base, 'Scripts\\Materials\\metal\\plate.mtl', material_script('metal\\plate'))
    write(base, 'Scripts\\Materials\\metal\\rust.mtl', material_script('metal\\rust', ambient='0.8'))
    write(base, 'Scripts\\Weapons\\rifle.def', weapon('Rifle', 30, 24, 2))
    update = os.path.join(staging, 'Addons', 'metal_update')
    write(update, 'Textures\\metal\\plate.tga', tga_bytes(metal_plate(256, 22, (140, 150, 165), 16), 24))
    write(update, 'Scripts\\Materials\\metal\\plate.mtl', material_script('metal\\plate', ambient='1.2'))


def write_entities(demo):
    icons = {'light': bulb, 'sound': speaker, 'camera': camera_icon, 'eye': eye_icon, 'corona': star_icon,
             'particle': sparks_icon}
    for name, draw in icons.items():
        write(demo, 'entities_textures\\%s.tga' % name, tga_bytes(icon(draw), 32))
    write(demo, 'entities_textures\\medkit.tga', tga_bytes(medkit_case(64), 24))
    write(demo, 'entities_textures\\medkit_handle.tga', tga_bytes(flat(64, (60, 60, 60)), 24))
    write(demo, 'entities_meshes\\medkit.msh', medkit_mesh())
    write(demo, 'Models\\soldier\\soldier.msh', soldier_mesh())
    write(demo, 'Scripts\\Weapons\\sig.def', weapon('Sig pistol', 12, 15, 1))


def write_editor_files(demo):
    write(demo, 'Brackenhold\\brush.tga', tga_bytes(brush_outline(), 32))
    write(demo, 'Brackenhold\\border.tga', tga_bytes(texture_border(), 32))
    write(demo, 'Brackenhold\\Brushes\\props\\crate.msh', crate_mesh())
    write(demo, 'Brackenhold\\Brushes\\props\\crate_th.tga', tga_bytes(crate_thumbnail(), 24))
    write(demo, 'Brackenhold\\Brushes\\architecture\\pillar.msh', pillar_mesh())
    write(demo, 'Brackenhold\\Brushes\\architecture\\pillar_th.tga', tga_bytes(pillar_thumbnail(), 24))


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: make_demo_data.py <demo folder> <archive staging folder>')
    demo, staging = sys.argv[1], sys.argv[2]
    write_editor_files(demo)
    write_entities(demo)
    write_materials(demo)
    write_archives(staging)


if __name__ == '__main__':
    main()
