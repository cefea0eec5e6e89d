#!/usr/bin/env python3
"""Writes the game's models as OGRE .mesh.xml and .skeleton.xml files.

Every model is a set of boxes; each box moves rigidly with one bone. The
output is checked before it is written, since the converter accepts broken
files without complaint.

Usage: meshgen.py <output folder>
"""
import math
import os
import sys
from xml.sax.saxutils import quoteattr

# Faces of a box: normal and two edge directions whose cross product is the normal,
# so that the corners (-u-v, +u-v, +u+v, -u+v) run counter-clockwise seen from outside.
FACES = [
    ((1, 0, 0), (0, 1, 0), (0, 0, 1)),
    ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
    ((0, 1, 0), (0, 0, 1), (1, 0, 0)),
    ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
    ((0, 0, 1), (1, 0, 0), (0, 1, 0)),
    ((0, 0, -1), (0, 1, 0), (1, 0, 0)),
]


class Box:
    def __init__(self, center, size, material, bone=None):
        self.center, self.size, self.material, self.bone = center, size, material, bone


def fmt(v):
    return "%.6g" % v


def xyz(tag, v):
    return '<%s x="%s" y="%s" z="%s"/>' % (tag, fmt(v[0]), fmt(v[1]), fmt(v[2]))


def box_vertices(box):
    """24 vertices (position, normal, uv) and 12 triangles of one box."""
    verts, faces = [], []
    half = [s / 2.0 for s in box.size]
    for normal, u, v in FACES:
        base = len(verts)
        for cu, cv, tex in ((-1, -1, (0, 1)), (1, -1, (1, 1)), (1, 1, (1, 0)), (-1, 1, (0, 0))):
            pos = [box.center[i] + normal[i] * half[i] + cu * u[i] * half[i] + cv * v[i] * half[i] for i in range(3)]
            verts.append((pos, normal, tex))
        faces += [(base, base + 1, base + 2), (base, base + 2, base + 3)]
    return verts, faces


class Skeleton:
    def __init__(self):
        self.bones = []  # (name, parent name, position relative to the parent)
        self.animations = []  # (name, length, {bone: [(time, translate, (angle, axis))]})

    def bone(self, name, parent, pos):
        self.bones.append((name, parent, pos))

    def index(self, name):
        return [b[0] for b in self.bones].index(name)

    def world(self, name):
        """Bind position of a bone in model space (bind rotations are identity)."""
        for bname, parent, pos in self.bones:
            if bname == name:
                if parent is None:
                    return list(pos)
                p = self.world(parent)
                return [p[i] + pos[i] for i in range(3)]
        raise KeyError(name)

    def xml(self):
        names = [b[0] for b in self.bones]
        assert len(set(names)) == len(names), "duplicate bone"
        out = ['<skeleton blendmode="average">', "  <bones>"]
        for i, (name, _, pos) in enumerate(self.bones):
            out.append('    <bone id="%d" name=%s>%s<rotation angle="0"><axis x="1" y="0" z="0"/></rotation></bone>'
                       % (i, quoteattr(name), xyz("position", pos)))
        out += ["  </bones>", "  <bonehierarchy>"]
        for name, parent, _ in self.bones:
            if parent is not None:
                assert parent in names, parent
                out.append("    <boneparent bone=%s parent=%s/>" % (quoteattr(name), quoteattr(parent)))
        out += ["  </bonehierarchy>", "  <animations>"]
        for anim, length, tracks in self.animations:
            out.append('    <animation name=%s length="%s"><tracks>' % (quoteattr(anim), fmt(length)))
            for bone, keys in tracks.items():
                assert bone in names, bone
                out.append("      <track bone=%s><keyframes>" % quoteattr(bone))
                for time, translate, (angle, axis) in keys:
                    assert 0 <= time <= length, (anim, time)
                    out.append('        <keyframe time="%s">%s<rotate angle="%s">%s</rotate></keyframe>'
                               % (fmt(time), xyz("translate", translate), fmt(angle), xyz("axis", axis)))
                out.append("      </keyframes></track>")
            out.append("    </tracks></animation>")
        out += ["  </animations>", "</skeleton>", ""]
        return "\n".join(out)


def mesh_xml(boxes, skeleton=None, skeleton_name=None):
    by_material = {}
    for box in boxes:
        by_material.setdefault(box.material, []).append(box)
    out = ["<mesh>", "  <submeshes>"]
    for material, group in by_material.items():
        assert material
        verts, faces, assigns = [], [], []
        for box in group:
            bv, bf = box_vertices(box)
            base = len(verts)
            verts += bv
            faces += [(a + base, b + base, c + base) for a, b, c in bf]
            if skeleton is not None:
                bone = skeleton.index(box.bone or skeleton.bones[0][0])
                assigns += [(base + i, bone) for i in range(len(bv))]
        assert all(0 <= i < len(verts) for f in faces for i in f)
        out.append('    <submesh material=%s usesharedvertices="false" use32bitindexes="false" '
                   'operationtype="triangle_list">' % quoteattr(material))
        out.append('      <faces count="%d">' % len(faces))
        out += ['        <face v1="%d" v2="%d" v3="%d"/>' % f for f in faces]
        out.append("      </faces>")
        out.append('      <geometry vertexcount="%d">' % len(verts))
        out.append('        <vertexbuffer positions="true" normals="true" texture_coords="1" '
                   'texture_coord_dimensions_0="2">')
        for pos, normal, tex in verts:
            out.append('          <vertex>%s%s<texcoord u="%s" v="%s"/></vertex>'
                       % (xyz("position", pos), xyz("normal", normal), fmt(tex[0]), fmt(tex[1])))
        out += ["        </vertexbuffer>", "      </geometry>"]
        if assigns:
            out.append("      <boneassignments>")
            out += ['        <vertexboneassignment vertexindex="%d" boneindex="%d" weight="1"/>' % a for a in assigns]
            out.append("      </boneassignments>")
        out.append("    </submesh>")
    out.append("  </submeshes>")
    if skeleton is not None:
        out.append("  <skeletonlink name=%s/>" % quoteattr(skeleton_name))
    out += ["</mesh>", ""]
    return "\n".join(out)


X, Y, Z = (1, 0, 0), (0, 1, 0), (0, 0, 1)
NO_MOVE = (0, 0, 0)


def key(time, angle=0.0, axis=X, move=NO_MOVE):
    return (time, move, (angle, axis))


def humanoid(scale, legs_long=True):
    """Skeleton of a standing figure facing +z; its right hand is on the -x side."""
    s = scale
    sk = Skeleton()
    sk.bone("root", None, (0, 0, 0))
    sk.bone("hips", "root", (0, 0.95 * s, 0))
    sk.bone("spine", "hips", (0, 0.25 * s, 0))
    sk.bone("head", "spine", (0, 0.45 * s, 0))
    sk.bone("crown", "head", (0, 0.2 * s, 0))
    sk.bone("upperArmR", "spine", (-0.27 * s, 0.33 * s, 0))
    sk.bone("itemRightHand", "upperArmR", (0, -0.6 * s, 0))
    sk.bone("upperArmL", "spine", (0.27 * s, 0.33 * s, 0))
    sk.bone("itemLeftHand", "upperArmL", (0, -0.6 * s, 0))
    sk.bone("legR", "hips", (-0.12 * s, 0, 0))
    sk.bone("legL", "hips", (0.12 * s, 0, 0))

    swing = 0.55
    sk.animations = [
        ("idle", 2.0, {
            "hips": [key(0), key(1.0, move=(0, -0.02 * s, 0)), key(2.0)],
            "upperArmR": [key(0), key(1.0, 0.08, Z), key(2.0)],
            "upperArmL": [key(0), key(1.0, -0.08, Z), key(2.0)],
        }),
        ("walk", 1.0, {
            "legR": [key(0, swing), key(0.5, -swing), key(1.0, swing)],
            "legL": [key(0, -swing), key(0.5, swing), key(1.0, -swing)],
            "upperArmR": [key(0, -swing), key(0.5, swing), key(1.0, -swing)],
            "upperArmL": [key(0, swing), key(0.5, -swing), key(1.0, swing)],
            "hips": [key(0), key(0.25, move=(0, 0.04 * s, 0)), key(0.5), key(0.75, move=(0, 0.04 * s, 0)), key(1.0)],
        }),
        ("attack", 1.0, {
            "upperArmR": [key(0), key(0.35, -2.5), key(0.6, -0.9), key(1.0)],
            "spine": [key(0), key(0.35, 0.25, Y), key(0.6, -0.3, Y), key(1.0)],
        }),
        ("die", 1.5, {
            "root": [key(0), key(0.9, -1.45), key(1.5, -1.45)],
            "legR": [key(0), key(0.9, -0.3), key(1.5, -0.3)],
            "upperArmR": [key(0), key(0.9, -1.2, Z), key(1.5, -1.2, Z)],
            "upperArmL": [key(0), key(0.9, 1.2, Z), key(1.5, 1.2, Z)],
        }),
    ]
    return sk


def figure(sk, skin, body, legs, extra=()):
    """Boxes of a figure on the humanoid skeleton, at its bind pose."""
    w = sk.world
    hip, spine, head, crown = w("hips"), w("spine"), w("head"), w("crown")
    s = crown[1] / 1.85
    arm_r, hand_r, arm_l, hand_l = w("upperArmR"), w("itemRightHand"), w("upperArmL"), w("itemLeftHand")
    boxes = [
        Box((0, hip[1], 0), (0.38 * s, 0.2 * s, 0.22 * s), body, "hips"),
        Box((0, (spine[1] + head[1]) / 2 - 0.1 * s, 0), (0.42 * s, 0.55 * s, 0.24 * s), body, "spine"),
        Box((0, head[1] + 0.08 * s, 0.0), (0.24 * s, 0.26 * s, 0.24 * s), skin, "head"),
        Box((0.06 * s, head[1] + 0.1 * s, 0.12 * s), (0.05 * s, 0.05 * s, 0.02 * s), legs, "head"),
        Box((-0.06 * s, head[1] + 0.1 * s, 0.12 * s), (0.05 * s, 0.05 * s, 0.02 * s), legs, "head"),
    ]
    for arm, hand, bone, hbone in ((arm_r, hand_r, "upperArmR", "itemRightHand"),
                                   (arm_l, hand_l, "upperArmL", "itemLeftHand")):
        boxes.append(Box((arm[0], (arm[1] + hand[1]) / 2 + 0.04 * s, 0), (0.12 * s, 0.52 * s, 0.12 * s), body, bone))
        boxes.append(Box((hand[0], hand[1], 0), (0.1 * s, 0.1 * s, 0.1 * s), skin, hbone))
    for bone in ("legR", "legL"):
        leg = w(bone)
        boxes.append(Box((leg[0], leg[1] / 2, 0), (0.16 * s, leg[1], 0.16 * s), legs, bone))
        boxes.append(Box((leg[0], 0.04 * s, 0.05 * s), (0.17 * s, 0.08 * s, 0.26 * s), legs, bone))
    boxes += extra
    return boxes


def models():
    """Name -> (boxes, skeleton or None)."""
    result = {}
    hero = humanoid(1.0)
    result["humanoid"] = (figure(hero, "Velmora/Skin", "Velmora/Cloth", "Velmora/Leather"), hero)
    goblin = humanoid(0.75)
    head = goblin.world("head")
    ears = [Box((x * 0.16, head[1] + 0.12, 0), (0.1, 0.04, 0.04), "Velmora/GoblinSkin", "head") for x in (-1, 1)]
    result["goblin"] = (figure(goblin, "Velmora/GoblinSkin", "Velmora/Rags", "Velmora/Rags", ears), goblin)
    # Items, held along +z by the hand bone they hang on.
    result["sword"] = ([
        Box((0, 0, 0), (0.04, 0.04, 0.16), "Velmora/Leather"),
        Box((0, 0, 0.1), (0.24, 0.04, 0.04), "Velmora/Metal"),
        Box((0, 0, 0.52), (0.07, 0.02, 0.8), "Velmora/Metal"),
    ], None)
    result["shield"] = ([
        Box((0.06, 0, 0), (0.04, 0.55, 0.42), "Velmora/Wood"),
        Box((0.085, 0, 0), (0.02, 0.15, 0.15), "Velmora/Metal"),
    ], None)
    result["helmet"] = ([
        Box((0, -0.1, 0), (0.3, 0.16, 0.3), "Velmora/Metal"),
        Box((0, 0.0, 0), (0.08, 0.06, 0.32), "Velmora/Metal"),
    ], None)
    result["arrow"] = ([
        Box((0, 0, 0), (0.03, 0.03, 0.8), "Velmora/Wood"),
        Box((0, 0, 0.42), (0.06, 0.06, 0.06), "Velmora/Metal"),
        Box((0, 0, -0.36), (0.1, 0.01, 0.1), "Velmora/Cloth"),
    ], None)
    result["tree"] = ([
        Box((0, 1.0, 0), (0.35, 2.0, 0.35), "Velmora/Bark"),
        Box((0, 2.4, 0), (1.8, 1.2, 1.8), "Velmora/Leaves"),
        Box((0, 3.2, 0), (1.1, 0.8, 1.1), "Velmora/Leaves"),
    ], None)
    result["chest"] = ([
        Box((0, 0.25, 0), (1.0, 0.5, 0.6), "Velmora/Wood"),
        Box((0, 0.56, 0), (1.04, 0.12, 0.64), "Velmora/Wood"),
        Box((0, 0.4, 0.31), (0.12, 0.16, 0.04), "Velmora/Gold"),
    ], None)
    result["gold"] = ([
        Box((0, 0.05, 0), (0.3, 0.1, 0.3), "Velmora/Gold"),
        Box((0.05, 0.14, 0.02), (0.16, 0.08, 0.16), "Velmora/Gold"),
    ], None)
    # The waypoint: a stone floor of the size of its shape with a pillar and a golden crown.
    result["waypoint"] = ([
        Box((0, 0.05, 0), (4.4, 0.1, 4.0), "Velmora/Metal"),
        Box((0, 0.9, 0), (0.4, 1.6, 0.4), "Velmora/Metal"),
        Box((0, 1.85, 0), (0.6, 0.3, 0.6), "Velmora/Gold"),
    ], None)
    # Stands in for every model that cannot be made.
    result["dummy_r"] = ([Box((0, 0.5, 0), (0.6, 1.0, 0.6), "Velmora/Dummy")], None)
    return result


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, (boxes, skeleton) in models().items():
        if skeleton is not None:
            with open(os.path.join(out, name + ".skeleton.xml"), "w") as f:
                f.write(skeleton.xml())
        with open(os.path.join(out, name + ".mesh.xml"), "w") as f:
            f.write(mesh_xml(boxes, skeleton, name + ".skeleton" if skeleton else None))
    return 0


if __name__ == "__main__":
    sys.exit(main())
