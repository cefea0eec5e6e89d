"""Geometry for the model generator: pieces of triangles with normals, texture
coordinates and bone weights, the skeleton with its animations, and the writer of
OGRE's .mesh.xml and .skeleton.xml files (checked before they are written, since
the converter accepts broken files without complaint).
"""
import math
from xml.sax.saxutils import quoteattr

import numpy as np

import atlas

X, Y, Z = np.array((1.0, 0, 0)), np.array((0, 1.0, 0)), np.array((0, 0, 1.0))


def unit(v):
    v = np.asarray(v, dtype=float)
    n = np.linalg.norm(v)
    return v / n if n > 1e-12 else v


def quat(axis, angle):
    axis = unit(axis)
    s = math.sin(angle / 2)
    return np.array((math.cos(angle / 2), axis[0] * s, axis[1] * s, axis[2] * s))


def qmul(a, b):
    w1, x1, y1, z1 = a
    w2, x2, y2, z2 = b
    return np.array((w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2, w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2,
                     w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2, w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2))


def qmatrix(q):
    w, x, y, z = q
    return np.array(((1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)),
                     (2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)),
                     (2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y))))


def rotation(*turns):
    """A rotation matrix from (axis, angle) pairs, the first applied first."""
    q = np.array((1.0, 0, 0, 0))
    for axis, angle in turns:
        q = qmul(quat(axis, angle), q)
    return qmatrix(q)


class Piece:
    """Triangles of one material: positions, normals, texture coordinates, faces and bone weights."""

    def __init__(self, positions, normals, uvs, faces, groups=None):
        self.p = np.asarray(positions, dtype=float).reshape(-1, 3)
        self.n = np.asarray(normals, dtype=float).reshape(-1, 3)
        self.uv = np.asarray(uvs, dtype=float).reshape(-1, 2)
        self.f = np.asarray(faces, dtype=int).reshape(-1, 3)
        self.weights = [None] * len(self.p)
        self.material = None

    def copy(self):
        c = Piece(self.p.copy(), self.n.copy(), self.uv.copy(), self.f.copy())
        c.weights = list(self.weights)
        c.material = self.material
        return c

    def transform(self, matrix=None, offset=(0, 0, 0), scale=None):
        """Scales (per axis), turns, then moves; normals follow."""
        if scale is not None:
            s = np.broadcast_to(np.asarray(scale, dtype=float), (3,))
            self.p = self.p * s
            self.n = self.n / s
            if np.prod(s) < 0:
                self.f = self.f[:, ::-1]
        if matrix is not None:
            self.p = self.p @ np.asarray(matrix).T
            self.n = self.n @ np.asarray(matrix).T
        self.p = self.p + np.asarray(offset, dtype=float)
        lengths = np.linalg.norm(self.n, axis=1, keepdims=True)
        self.n = self.n / np.maximum(lengths, 1e-12)
        return self

    def mirrored_x(self):
        """The piece mirrored at the plane x = 0 (faces turned so they stay outward)."""
        c = self.copy()
        c.p[:, 0] *= -1
        c.n[:, 0] *= -1
        c.f = c.f[:, ::-1]
        return c

    def skin(self, weights):
        """Bone weights: a bone name, or a function of the position giving [(bone, weight), ...]."""
        for i, p in enumerate(self.p):
            self.weights[i] = [(weights, 1.0)] if isinstance(weights, str) else weights(p)
        return self

    def paint(self, atlas_name, swatch_name):
        """Maps the texture coordinates (0..1) into the swatch of the atlas."""
        u0, v0, u1, v1 = atlas.swatch(atlas_name, swatch_name)
        uv = np.clip(self.uv, 0, 1)
        self.uv = np.column_stack((u0 + uv[:, 0] * (u1 - u0), v0 + uv[:, 1] * (v1 - v0)))
        return self

    def displace(self, amount):
        """Moves each vertex along its normal by amount(position)."""
        self.p = self.p + self.n * np.array([amount(p) for p in self.p])[:, None]
        return self


def smooth_normals(positions, faces, groups):
    """Vertex normals averaged over the faces around each position of the same group."""
    n = np.zeros_like(positions)
    a, b, c = positions[faces[:, 0]], positions[faces[:, 1]], positions[faces[:, 2]]
    fn = np.cross(b - a, c - a)
    for k in range(3):
        np.add.at(n, faces[:, k], fn)
    key = {}
    for i, (p, g) in enumerate(zip(np.round(positions, 5), groups)):
        key.setdefault((g, tuple(p)), []).append(i)
    for same in key.values():
        if len(same) > 1:
            n[same] = n[same].sum(axis=0)
    lengths = np.linalg.norm(n, axis=1, keepdims=True)
    n = np.where(lengths > 1e-12, n / np.maximum(lengths, 1e-12), np.array((0, 1.0, 0)))
    return n


def frame(tangent, side_hint):
    t = unit(tangent)
    side = np.asarray(side_hint, dtype=float) - t * np.dot(side_hint, t)
    if np.linalg.norm(side) < 1e-6:
        side = X if abs(t[0]) < 0.9 else Z
        side = side - t * np.dot(side, t)
    side = unit(side)
    return t, side, np.cross(t, side)


def tube(rings, segments=10, side=X, cap_start=False, cap_end=False, u_turns=1.0):
    """A loft through rings (centre, radius a along side, radius b across); smooth around and along.

    Texture u runs around (u_turns times), v along the tube by length."""
    centres = [np.asarray(r[0], dtype=float) for r in rings]
    count = len(rings)
    positions, uvs, groups = [], [], []
    lengths = [0.0]
    for i in range(1, count):
        lengths.append(lengths[-1] + np.linalg.norm(centres[i] - centres[i - 1]))
    total = max(lengths[-1], 1e-9)
    for i, ring in enumerate(rings):
        c, ra, rb = centres[i], ring[1], ring[2]
        t = centres[min(i + 1, count - 1)] - centres[max(i - 1, 0)]
        _, s, o = frame(t, side)
        for k in range(segments + 1):
            a = 2 * math.pi * k / segments
            positions.append(c + s * ra * math.cos(a) + o * rb * math.sin(a))
            uvs.append((u_turns * k / segments, lengths[i] / total))
            groups.append(0)
    faces = []
    row = segments + 1
    for i in range(count - 1):
        for k in range(segments):
            a, b = i * row + k, i * row + k + 1
            c, d = a + row, b + row
            faces += [(a, b, c), (b, d, c)]
    for end, use in ((0, cap_start), (count - 1, cap_end)):
        if not use:
            continue
        base = len(positions)
        positions.append(centres[end])
        uvs.append((0.5, 1.0 if end else 0.0))
        groups.append(1 + end)
        for k in range(segments + 1):
            positions.append(positions[end * row + k])
            uvs.append((u_turns * k / segments, 1.0 if end else 0.0))
            groups.append(1 + end)
        for k in range(segments):
            faces.append((base, base + 1 + k, base + 2 + k) if end else (base, base + 2 + k, base + 1 + k))
    positions = np.array(positions)
    faces = np.array(faces)
    return Piece(positions, smooth_normals(positions, faces, groups), uvs, faces)


def ellipsoid(centre, radii, rings=8, segments=12, cut=None, turn=None):
    """An ellipsoid; u runs around the vertical axis with 0.5 facing +z, v from the top.

    cut: (v0, v1), the part of the latitudes to make (0 top, 1 bottom); open edges stay open."""
    v0, v1 = cut if cut else (0.0, 1.0)
    positions, uvs = [], []
    for i in range(rings + 1):
        v = v0 + (v1 - v0) * i / rings
        lat = math.pi * v
        for k in range(segments + 1):
            u = k / segments
            lon = 2 * math.pi * (u - 0.5)
            d = np.array((math.sin(lat) * math.sin(lon), math.cos(lat), math.sin(lat) * math.cos(lon)))
            positions.append(d * radii)
            uvs.append((u, v))
    positions = np.array(positions)
    if turn is not None:
        positions = positions @ np.asarray(turn).T
    positions = positions + np.asarray(centre, dtype=float)
    faces = []
    row = segments + 1
    for i in range(rings):
        for k in range(segments):
            a, b = i * row + k, i * row + k + 1
            faces += [(a, a + row, b), (b, a + row, b + row)]
    faces = np.array(faces)
    # Drop triangles of zero area at the poles.
    p = positions
    area = np.linalg.norm(np.cross(p[faces[:, 1]] - p[faces[:, 0]], p[faces[:, 2]] - p[faces[:, 0]]), axis=1)
    faces = faces[area > 1e-12]
    return Piece(positions, smooth_normals(positions, faces, [0] * len(positions)), uvs, faces)


def lathe(profile, segments=12, centre=(0, 0, 0), axis=None):
    """Surface of revolution of (radius, height) points around the y axis (or turned onto axis).

    Points of radius 0 close the surface; a profile running upward looks outward."""
    positions, uvs = [], []
    lengths = [0.0]
    for i in range(1, len(profile)):
        lengths.append(lengths[-1] + math.hypot(profile[i][0] - profile[i - 1][0], profile[i][1] - profile[i - 1][1]))
    total = max(lengths[-1], 1e-9)
    for i, (r, h) in enumerate(profile):
        for k in range(segments + 1):
            a = 2 * math.pi * k / segments
            positions.append((r * math.sin(a), h, r * math.cos(a)))
            uvs.append((k / segments, 1 - lengths[i] / total))
    positions = np.array(positions)
    faces = []
    row = segments + 1
    for i in range(len(profile) - 1):
        for k in range(segments):
            a, b = i * row + k, i * row + k + 1
            faces += [(a, b, a + row), (b, b + row, a + row)]
    faces = np.array(faces)
    area = np.linalg.norm(np.cross(positions[faces[:, 1]] - positions[faces[:, 0]],
                                  positions[faces[:, 2]] - positions[faces[:, 0]]), axis=1)
    faces = faces[area > 1e-12]
    # Sharp corners of the profile (a repeated point) keep their own normals.
    groups = []
    g = 0
    for i in range(len(profile)):
        if i > 0 and profile[i] == profile[i - 1]:
            g += 1
        groups += [g] * row
    piece = Piece(positions, smooth_normals(positions, faces, groups), uvs, faces)
    if axis is not None:
        piece.transform(axis)
    return piece.transform(offset=centre)


# Faces of a box: normal and two edge directions whose cross product is the normal.
BOX_FACES = [((1, 0, 0), (0, 1, 0), (0, 0, 1)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
             ((0, 1, 0), (0, 0, 1), (1, 0, 0)), ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
             ((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (0, 1, 0), (1, 0, 0))]


def box(centre, size, taper=1.0):
    """A box with flat faces; taper scales the top face (x and z)."""
    positions, uvs, faces = [], [], []
    half = np.asarray(size, dtype=float) / 2
    for normal, u, v in BOX_FACES:
        base = len(positions)
        for cu, cv, tex in ((-1, -1, (0, 1)), (1, -1, (1, 1)), (1, 1, (1, 0)), (-1, 1, (0, 0))):
            p = np.array([normal[i] * half[i] + cu * u[i] * half[i] + cv * v[i] * half[i] for i in range(3)])
            if p[1] > 0:
                p[0] *= taper
                p[2] *= taper
            positions.append(p + centre)
            uvs.append(tex)
        faces += [(base, base + 1, base + 2), (base, base + 2, base + 3)]
    positions = np.array(positions)
    faces = np.array(faces)
    groups = [i // 4 for i in range(24)]
    return Piece(positions, smooth_normals(positions, faces, groups), uvs, faces)


def quad(corners, uvs=((0, 1), (1, 1), (1, 0), (0, 0)), double=False):
    """A flat quad (counter-clockwise seen from its front)."""
    p = np.array(corners, dtype=float)
    faces = [(0, 1, 2), (0, 2, 3)]
    n = unit(np.cross(p[1] - p[0], p[2] - p[0]))
    piece = Piece(p, [n] * 4, uvs, faces)
    if double:
        back = Piece(p, [-n] * 4, uvs, [(0, 2, 1), (0, 3, 2)])
        piece = merge([piece, back])
    return piece


def disc(centre, radius, segments=16, normal_up=True):
    """A flat disc in the xz plane."""
    positions = [np.asarray(centre, dtype=float)]
    uvs = [(0.5, 0.5)]
    for k in range(segments + 1):
        a = 2 * math.pi * k / segments
        positions.append(np.asarray(centre) + np.array((radius * math.cos(a), 0, radius * math.sin(a))))
        uvs.append((0.5 + 0.5 * math.cos(a), 0.5 + 0.5 * math.sin(a)))
    faces = [(0, k + 2, k + 1) if normal_up else (0, k + 1, k + 2) for k in range(segments)]
    n = (0, 1, 0) if normal_up else (0, -1, 0)
    return Piece(positions, [n] * len(positions), uvs, faces)


def merge(pieces):
    """One piece of several (of one material)."""
    p, n, uv, f, w = [], [], [], [], []
    base = 0
    for piece in pieces:
        p.append(piece.p)
        n.append(piece.n)
        uv.append(piece.uv)
        f.append(piece.f + base)
        w += piece.weights
        base += len(piece.p)
    merged = Piece(np.vstack(p), np.vstack(n), np.vstack(uv), np.vstack(f))
    merged.weights = w
    merged.material = pieces[0].material if pieces else None
    return merged


# ---------------------------------------------------------------- skeleton

class Skeleton:
    """Bones with bind positions in model space (bind rotations are identity) and animations."""

    def __init__(self):
        self.bones = []  # (name, parent name, model-space position)
        self.animations = []  # (name, length, {bone: [(time, translate, quaternion)]})

    def bone(self, name, parent, pos):
        assert name not in self.names(), name
        assert parent is None or parent in self.names(), parent
        self.bones.append((name, parent, np.asarray(pos, dtype=float)))

    def names(self):
        return [b[0] for b in self.bones]

    def index(self, name):
        return self.names().index(name)

    def world(self, name):
        for bname, _, pos in self.bones:
            if bname == name:
                return pos.copy()
        raise KeyError(name)

    def local(self, name):
        for bname, parent, pos in self.bones:
            if bname == name:
                return pos - (self.world(parent) if parent else 0)
        raise KeyError(name)

    def animation(self, name, length, tracks):
        """tracks: {bone: [(time, [(axis, angle), ...], move)]}; turns compose, the first applied first."""
        converted = {}
        for bone, keys in tracks.items():
            assert bone in self.names(), (name, bone)
            out = []
            for time, turns, move in keys:
                q = np.array((1.0, 0, 0, 0))
                for axis, angle in turns:
                    q = qmul(quat(axis, angle), q)
                out.append((time, np.asarray(move, dtype=float), q))
            converted[bone] = out
        self.animations.append((name, length, converted))

    def xml(self):
        names = self.names()
        out = ['<skeleton blendmode="average">', "  <bones>"]
        for i, (name, _, _) in enumerate(self.bones):
            out.append('    <bone id="%d" name=%s>%s<rotation angle="0"><axis x="1" y="0" z="0"/></rotation></bone>'
                       % (i, quoteattr(name), xyz("position", self.local(name))))
        out += ["  </bones>", "  <bonehierarchy>"]
        for name, parent, _ in self.bones:
            if parent is not None:
                out.append("    <boneparent bone=%s parent=%s/>" % (quoteattr(name), quoteattr(parent)))
        out += ["  </bonehierarchy>", "  <animations>"]
        for anim, length, tracks in self.animations:
            out.append('    <animation name=%s length="%s"><tracks>' % (quoteattr(anim), fmt(length)))
            for bone, keys in tracks.items():
                assert bone in names, bone
                out.append("      <track bone=%s><keyframes>" % quoteattr(bone))
                for time, move, q in keys:
                    assert 0 <= time <= length + 1e-9, (anim, time)
                    angle = 2 * math.acos(max(-1.0, min(1.0, q[0])))
                    s = math.sqrt(max(0.0, 1 - q[0] * q[0]))
                    axis = q[1:] / s if s > 1e-9 else X
                    out.append('        <keyframe time="%s">%s<rotate angle="%s">%s</rotate></keyframe>'
                               % (fmt(time), xyz("translate", move), fmt(angle), xyz("axis", axis)))
                out.append("      </keyframes></track>")
            out.append("    </tracks></animation>")
        out += ["  </animations>", "</skeleton>", ""]
        return "\n".join(out)


def fmt(v):
    s = "%.4f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def xyz(tag, v):
    return '<%s x="%s" y="%s" z="%s"/>' % (tag, fmt(v[0]), fmt(v[1]), fmt(v[2]))


# ---------------------------------------------------------------- models

class Model:
    """Submeshes by material, in the order the materials first appear; optionally skinned."""

    def __init__(self, skeleton=None, skeleton_name=None):
        self.pieces = []
        self.skeleton = skeleton
        self.skeleton_name = skeleton_name

    def add(self, piece, material, atlas_name=None, swatch_name=None, bone=None):
        if atlas_name is not None:
            piece.paint(atlas_name, swatch_name)
        if bone is not None:
            piece.skin(bone)
        piece.material = material
        self.pieces.append(piece)
        return piece

    def materials(self):
        seen = []
        for piece in self.pieces:
            if piece.material not in seen:
                seen.append(piece.material)
        return seen

    def triangles(self):
        return sum(len(p.f) for p in self.pieces)

    def bounds(self):
        allp = np.vstack([p.p for p in self.pieces])
        return allp.min(axis=0), allp.max(axis=0)

    def xml(self):
        out = ["<mesh>", "  <submeshes>"]
        for material in self.materials():
            group = merge([p for p in self.pieces if p.material == material])
            assert material
            verts = len(group.p)
            assert verts < 65536, (material, verts)
            assert group.f.min() >= 0 and group.f.max() < verts
            assert np.all(np.isfinite(group.p)) and np.all(np.isfinite(group.n)) and np.all(np.isfinite(group.uv))
            out.append('    <submesh material=%s usesharedvertices="false" use32bitindexes="false" '
                       'operationtype="triangle_list">' % quoteattr(material))
            out.append('      <faces count="%d">' % len(group.f))
            out += ['        <face v1="%d" v2="%d" v3="%d"/>' % tuple(f) for f in group.f]
            out.append("      </faces>")
            # Positions and normals in a buffer of their own: skinning in software rewrites that
            # buffer, and whatever else shared it would be lost.
            out.append('      <geometry vertexcount="%d">' % verts)
            out.append('        <vertexbuffer positions="true" normals="true">')
            for p, n in zip(group.p, group.n):
                out.append('          <vertex>%s%s</vertex>' % (xyz("position", p), xyz("normal", n)))
            out.append("        </vertexbuffer>")
            out.append('        <vertexbuffer texture_coords="1" texture_coord_dimensions_0="2">')
            for uv in group.uv:
                out.append('          <vertex><texcoord u="%s" v="%s"/></vertex>' % (fmt(uv[0]), fmt(uv[1])))
            out += ["        </vertexbuffer>", "      </geometry>"]
            if self.skeleton is not None:
                out.append("      <boneassignments>")
                for i, weights in enumerate(group.weights):
                    assert weights, (material, i, "vertex without bone")
                    weights = sorted(weights, key=lambda bw: -bw[1])[:4]
                    total = sum(w for _, w in weights)
                    for bone, w in weights:
                        if w / total > 0.001:
                            out.append('        <vertexboneassignment vertexindex="%d" boneindex="%d" weight="%s"/>'
                                       % (i, self.skeleton.index(bone), fmt(w / total)))
                out.append("      </boneassignments>")
            out.append("    </submesh>")
        out.append("  </submeshes>")
        if self.skeleton is not None:
            out.append("  <skeletonlink name=%s/>" % quoteattr(self.skeleton_name))
        out += ["</mesh>", ""]
        return "\n".join(out)
