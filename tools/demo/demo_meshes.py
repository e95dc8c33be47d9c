"""Chunk files and triangle meshes for the demo game folder.

A mesh file (custom brushes under Brackenhold\\Brushes, entity previews under entities_meshes, actor models
under Models) is a chunk file: one chunk per surface with the arrays info (flags, vertex count n, triangle count
t, 0), material name, n positions, n texture coordinates, n normals and t triangles of 16-bit indices; chunks
named "system" carry no surface. Triangles are wound so that (b - a) x (c - a) points out of the solid.
"""
import math
import struct

CHUNK_MAGIC = b'<Tallowin Chunk File>'
DIRECTORY_MAGIC = 0xCDD44DDC

# Surface flags of the info array: actor models show only the surfaces with the value 4.
SHOWN = 4


def u32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def chunk_file(chunks):
    """chunks: (name bytes, id, [array bytes]). The directory follows the data, as the editor writes it."""
    names, data, records = [], b'', b''
    lowered = []
    for name, chunk_id, arrays in chunks:
        if name.lower() not in lowered:
            names.append(name)
            lowered.append(name.lower())
        same = all(len(a) == len(arrays[0]) for a in arrays)
        lengths = [len(arrays[0]) if arrays else 0] if same else [len(a) for a in arrays]
        records += (u32(lowered.index(name.lower())) + u32(chunk_id) + u32((0 if same else 1) << 24) +
                    u32(25 + len(data)) + u32(len(arrays)) + u32(0) + b''.join(u32(n) for n in lengths))
        data += b''.join(arrays)
    name_block = b''.join(n + b'\0' for n in names)
    directory = 25 + len(data)
    return (CHUNK_MAGIC + u32(1) + data + u32(DIRECTORY_MAGIC) + u32(len(name_block)) + u32(len(names)) +
            name_block + u32(len(records)) + u32(len(chunks)) + records + u32(directory))


class Surface:
    """One textured triangle list."""

    def __init__(self, name, material, flags=SHOWN):
        self.name, self.material, self.flags = name, material, flags
        self.positions, self.uvs, self.normals, self.triangles = [], [], [], []

    def vertex(self, position, uv, normal):
        self.positions.append(position)
        self.uvs.append(uv)
        self.normals.append(normal)
        return len(self.positions) - 1

    def quad(self, origin, u, v, normal, uv_scale=(1.0, 1.0)):
        """The parallelogram origin, origin + u, origin + u + v, origin + v, facing along normal."""
        if dot(cross(u, v), normal) < 0:
            u, v = v, u
        corners = [origin, add(origin, u), add(origin, add(u, v)), add(origin, v)]
        su, sv = uv_scale
        uvs = [(0.0, sv), (su, sv), (su, 0.0), (0.0, 0.0)]
        first = len(self.positions)
        for corner, uv in zip(corners, uvs):
            self.vertex(corner, uv, normal)
        self.triangles += [(first, first + 1, first + 2), (first, first + 2, first + 3)]

    def box(self, lo, hi, uv_scale=(1.0, 1.0), faces='+x-x+y-y+z-z'):
        """The faces of the box lo..hi that `faces` names, each a quad facing out."""
        x0, y0, z0 = lo
        x1, y1, z1 = hi
        dx, dy, dz = x1 - x0, y1 - y0, z1 - z0
        table = {
            '+x': ((x1, y0, z0), (0, 0, dz), (0, dy, 0), (1.0, 0.0, 0.0)),
            '-x': ((x0, y0, z1), (0, 0, -dz), (0, dy, 0), (-1.0, 0.0, 0.0)),
            '+y': ((x0, y1, z1), (dx, 0, 0), (0, 0, -dz), (0.0, 1.0, 0.0)),
            '-y': ((x0, y0, z0), (dx, 0, 0), (0, 0, dz), (0.0, -1.0, 0.0)),
            '+z': ((x1, y0, z1), (-dx, 0, 0), (0, dy, 0), (0.0, 0.0, 1.0)),
            '-z': ((x0, y0, z0), (dx, 0, 0), (0, dy, 0), (0.0, 0.0, -1.0)),
        }
        for k in range(0, len(faces), 2):
            origin, u, v, normal = table[faces[k:k + 2]]
            self.quad(origin, u, v, normal, uv_scale)

    def chunk(self):
        n, t = len(self.positions), len(self.triangles)
        assert n < 65536 and all(i < n for tri in self.triangles for i in tri)
        info = struct.pack('<4i', self.flags, n, t, 0)
        material = self.material.encode('latin-1') + b'\0'
        positions = b''.join(struct.pack('<3f', *p) for p in self.positions)
        uvs = b''.join(struct.pack('<2f', *uv) for uv in self.uvs)
        normals = b''.join(struct.pack('<3f', *nv) for nv in self.normals)
        triangles = b''.join(struct.pack('<3H', *tri) for tri in self.triangles)
        return (self.name.encode('latin-1'), 0, [info, material, positions, uvs, normals, triangles])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def system_chunk(text):
    """A "system" chunk: readers skip it; it names the generator."""
    return (b'system', 0, [text.encode('latin-1') + b'\0'])


def mesh_file(surfaces, note):
    return chunk_file([system_chunk(note)] + [s.chunk() for s in surfaces])


# Unit circle in twelve steps: every value is 0, 1/2, sqrt(3)/2 or 1 (sqrt is exact to the last bit
# everywhere), so the pillar's vertices are the same bytes on every machine.
_H = math.sqrt(3.0) / 2.0
CIRCLE12 = [(1.0, 0.0), (_H, 0.5), (0.5, _H), (0.0, 1.0), (-0.5, _H), (-_H, 0.5),
            (-1.0, 0.0), (-_H, -0.5), (-0.5, -_H), (0.0, -1.0), (0.5, -_H), (_H, -0.5)]


def cylinder(surface, radius, y0, y1, uv_repeat=2.0):
    """The side of a twelve-sided cylinder around the y axis, smooth normals."""
    steps = len(CIRCLE12)
    ring = []
    for k in range(steps + 1):
        c, s = CIRCLE12[k % steps]
        u = uv_repeat * k / steps
        bottom = surface.vertex((radius * c, y0, radius * s), (u, 1.0), (c, 0.0, s))
        top = surface.vertex((radius * c, y1, radius * s), (u, 0.0), (c, 0.0, s))
        ring.append((bottom, top))
    for k in range(steps):
        (b0, t0), (b1, t1) = ring[k], ring[k + 1]
        # Going round from +x towards +z, the outward side is (b0, t0, t1), (b0, t1, b1).
        surface.triangles += [(b0, t0, t1), (b0, t1, b1)]


def disc(surface, radius, y, up):
    """A twelve-sided cap at height y facing +y (up) or -y."""
    normal = (0.0, 1.0 if up else -1.0, 0.0)
    centre = surface.vertex((0.0, y, 0.0), (0.5, 0.5), normal)
    rim = [surface.vertex((radius * c, y, radius * s), (0.5 + 0.5 * c, 0.5 + 0.5 * s), normal) for c, s in CIRCLE12]
    for k in range(len(rim)):
        a, b = rim[k], rim[(k + 1) % len(rim)]
        surface.triangles.append((centre, a, b) if not up else (centre, b, a))
