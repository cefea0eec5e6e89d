#!/usr/bin/env python3
"""Writes the game's models as OGRE .mesh.xml and .skeleton.xml files.

Needs python3-numpy. Its output is committed in data/models, so a build needs
only OgreXMLConverter; run it again after a change:

    tools/assets/meshgen.py data/models

Every model is one function registered with @model; it returns a Model of
meshgeo.py whose parts are painted from a texture atlas of atlas.py. Figures
share the skeletons "humanoid" and "goblin" with the same bone names.
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from meshgeo import (X, Y, Z, Model, Piece, Skeleton, box, disc, ellipsoid, lathe, quad, rotation,  # noqa: E402
                     smooth_normals, tube)

MODELS = {}
SKELETONS = {}


def model(name):
    def register(function):
        MODELS[name] = function
        return function
    return register


def skeleton(name):
    def register(function):
        SKELETONS[name] = function
        return function
    return register


# ---------------------------------------------------------------- figures

FIGURE = "Velmora/Figure"
GOBLIN = "Velmora/Goblin"


def between(a, b, t):
    return a + (b - a) * t


def blend(first, second, start, end, axis=1):
    """Weights fading from the first bone to the second between two heights (or other axis values)."""
    def weights(p):
        t = (p[axis] - start) / (end - start)
        t = min(1.0, max(0.0, t))
        if t <= 0.0:
            return [(first, 1.0)]
        if t >= 1.0:
            return [(second, 1.0)]
        t = t * t * (3 - 2 * t)
        return [(first, 1 - t), (second, t)]
    return weights


class Body:
    """Proportions of a figure, in model units; x of the right side is negative."""

    def __init__(self, height=2.0, shoulders=0.21, hips=0.1, arm=0.068, leg=0.088, head=1.15, hunch=0.0):
        s = height / 1.85
        self.s = s
        self.hip = 0.98 * s
        self.waist = 1.16 * s
        self.neck = 1.5 * s
        self.top = height
        self.head_centre = np.array((0, 1.71 * s + (head - 1) * 0.06, 0.01 + hunch))
        self.head_radii = np.array((0.1, 0.122, 0.112)) * s * head
        self.shoulder = np.array((-shoulders * s, 1.45 * s, hunch * 0.4))
        self.elbow = np.array((-(shoulders + 0.025) * s, 1.17 * s, hunch * 0.5))
        self.hand = np.array((-(shoulders + 0.045) * s, 0.87 * s, hunch * 0.6))
        self.leg = np.array((-hips * s, 0.94 * s, 0))
        self.knee = np.array((-hips * s, 0.51 * s, 0.01))
        self.ankle = np.array((-hips * s, 0.085 * s, 0))
        self.arm_r = arm * s
        self.leg_r = leg * s
        self.hunch = hunch


def figure_skeleton(body):
    sk = Skeleton()
    sk.bone("root", None, (0, 0, 0))
    sk.bone("hips", "root", (0, body.hip, 0))
    sk.bone("spine", "hips", (0, body.waist, body.hunch * 0.3))
    sk.bone("head", "spine", (0, body.neck, body.hunch))
    sk.bone("crown", "head", (0, body.top, body.hunch))
    for side, sign in (("R", 1), ("L", -1)):
        m = np.array((sign, 1, 1))
        item = "itemRightHand" if side == "R" else "itemLeftHand"
        sk.bone("upperArm" + side, "spine", body.shoulder * m)
        sk.bone("lowerArm" + side, "upperArm" + side, body.elbow * m)
        sk.bone(item, "lowerArm" + side, body.hand * m)
        sk.bone("leg" + side, "hips", body.leg * m)
        sk.bone("shin" + side, "leg" + side, body.knee * m)
        sk.bone("foot" + side, "shin" + side, body.ankle * m)
    figure_animations(sk, body.s)
    return sk


def k(time, *turns, move=(0, 0, 0)):
    return (time, list(turns), move)


def figure_animations(sk, s):
    """The actions every figure plays; the render infos name them."""
    def both(track, right, left):
        track["upperArmR"], track["upperArmL"] = right, left

    idle = {
        "spine": [k(0), k(1.0, (X, 0.03)), k(2.0)],
        "head": [k(0), k(0.7, (Y, 0.15)), k(1.4, (Y, -0.1)), k(2.0)],
        "hips": [k(0), k(1.0, move=(0, -0.008 * s, 0)), k(2.0)],
    }
    both(idle, [k(0, (Z, 0.06)), k(1.0, (Z, 0.1), (X, -0.05)), k(2.0, (Z, 0.06))],
         [k(0, (Z, -0.06)), k(1.0, (Z, -0.1), (X, -0.05)), k(2.0, (Z, -0.06))])
    idle["lowerArmR"] = [k(0, (X, -0.15)), k(2.0, (X, -0.15))]
    idle["lowerArmL"] = [k(0, (X, -0.15)), k(2.0, (X, -0.15))]
    sk.animation("idle", 2.0, idle)

    swing, bend = 0.5, 0.95
    walk = {
        "hips": [k(0, (Y, 0.08)), k(0.25, move=(0, 0.035 * s, 0)), k(0.5, (Y, -0.08)),
                 k(0.75, move=(0, 0.035 * s, 0)), k(1.0, (Y, 0.08))],
        "spine": [k(0, (Y, -0.12), (X, 0.06)), k(0.5, (Y, 0.12), (X, 0.06)), k(1.0, (Y, -0.12), (X, 0.06))],
        "legR": [k(0, (X, -swing)), k(0.5, (X, swing)), k(1.0, (X, -swing))],
        "legL": [k(0, (X, swing)), k(0.5, (X, -swing)), k(1.0, (X, swing))],
        "shinR": [k(0, (X, 0.05)), k(0.5, (X, 0.3)), k(0.7, (X, bend)), k(0.9, (X, 0.25)), k(1.0, (X, 0.05))],
        "shinL": [k(0, (X, 0.3)), k(0.2, (X, bend)), k(0.4, (X, 0.25)), k(0.5, (X, 0.05)), k(1.0, (X, 0.3))],
        "footR": [k(0, (X, -0.2)), k(0.5, (X, 0.35)), k(0.75, (X, 0.1)), k(1.0, (X, -0.2))],
        "footL": [k(0, (X, 0.35)), k(0.25, (X, 0.1)), k(0.5, (X, -0.2)), k(1.0, (X, 0.35))],
        "lowerArmR": [k(0, (X, -0.35)), k(0.5, (X, -0.55)), k(1.0, (X, -0.35))],
        "lowerArmL": [k(0, (X, -0.55)), k(0.5, (X, -0.35)), k(1.0, (X, -0.55))],
    }
    both(walk, [k(0, (X, 0.45), (Z, 0.08)), k(0.5, (X, -0.45), (Z, 0.08)), k(1.0, (X, 0.45), (Z, 0.08))],
         [k(0, (X, -0.45), (Z, -0.08)), k(0.5, (X, 0.45), (Z, -0.08)), k(1.0, (X, -0.45), (Z, -0.08))])
    sk.animation("walk", 1.0, walk)

    # An overhead blow with the right hand.
    attack = {
        "spine": [k(0), k(0.35, (Y, 0.45), (X, -0.1)), k(0.55, (Y, -0.35), (X, 0.3)), k(0.75, (Y, -0.3), (X, 0.25)),
                  k(1.0)],
        "head": [k(0), k(0.35, (Y, -0.3)), k(0.55, (Y, 0.25)), k(1.0)],
        "hips": [k(0), k(0.55, move=(0, -0.06 * s, 0)), k(1.0)],
        "legR": [k(0), k(0.35, (X, 0.35)), k(0.75, (X, 0.35)), k(1.0)],
        "legL": [k(0), k(0.35, (X, -0.4)), k(0.75, (X, -0.4)), k(1.0)],
        "shinR": [k(0), k(0.55, (X, 0.25)), k(1.0)],
        "shinL": [k(0), k(0.55, (X, 0.35)), k(1.0)],
        "lowerArmR": [k(0), k(0.35, (X, -1.3)), k(0.55, (X, -0.15)), k(1.0)],
        "lowerArmL": [k(0), k(0.35, (X, -1.2)), k(0.75, (X, -1.2)), k(1.0)],
    }
    both(attack, [k(0), k(0.35, (X, -2.7), (Z, 0.35)), k(0.55, (X, -0.9), (Z, -0.2)), k(0.75, (X, -0.6)), k(1.0)],
         [k(0), k(0.35, (X, -0.6), (Z, -0.3)), k(0.75, (X, -0.6), (Z, -0.3)), k(1.0)])
    sk.animation("attack", 1.0, attack)

    # A bow held out in the left hand, the string drawn with the right.
    shoot = {
        "spine": [k(0), k(0.3, (Y, 0.6)), k(0.85, (Y, 0.6)), k(1.0)],
        "head": [k(0), k(0.3, (Y, -0.5)), k(0.85, (Y, -0.5)), k(1.0)],
        "lowerArmR": [k(0), k(0.3, (X, -1.2)), k(0.7, (X, -2.3)), k(0.78, (X, -1.2)), k(1.0)],
        "legR": [k(0), k(0.3, (X, 0.3)), k(0.85, (X, 0.3)), k(1.0)],
        "legL": [k(0), k(0.3, (X, -0.3)), k(0.85, (X, -0.3)), k(1.0)],
    }
    both(shoot, [k(0), k(0.3, (X, -1.45), (Y, -0.5)), k(0.7, (X, -1.45), (Y, -0.9)), k(0.85, (X, -1.4), (Y, -0.6)),
                 k(1.0)],
         [k(0), k(0.3, (X, -1.55), (Y, -0.6)), k(0.85, (X, -1.55), (Y, -0.6)), k(1.0)])
    sk.animation("shoot", 1.0, shoot)

    # Both hands raised, then thrown forward.
    cast = {
        "spine": [k(0), k(0.4, (X, -0.2)), k(0.6, (X, 0.25)), k(1.0)],
        "head": [k(0), k(0.4, (X, -0.25)), k(0.6, (X, 0.1)), k(1.0)],
        "lowerArmR": [k(0), k(0.4, (X, -0.6)), k(0.6, (X, 0)), k(1.0)],
        "lowerArmL": [k(0), k(0.4, (X, -0.6)), k(0.6, (X, 0)), k(1.0)],
        "hips": [k(0), k(0.4, move=(0, 0.03 * s, 0)), k(0.6, move=(0, -0.03 * s, 0)), k(1.0)],
    }
    both(cast, [k(0), k(0.4, (X, -2.6), (Z, 0.4)), k(0.6, (X, -1.5), (Z, -0.15)), k(1.0)],
         [k(0), k(0.4, (X, -2.6), (Z, -0.4)), k(0.6, (X, -1.5), (Z, 0.15)), k(1.0)])
    sk.animation("cast", 1.0, cast)

    # Both arms up.
    cheer = {
        "spine": [k(0), k(0.3, (X, -0.15)), k(0.7, (X, -0.15)), k(1.0)],
        "head": [k(0), k(0.3, (X, -0.35)), k(0.7, (X, -0.35)), k(1.0)],
        "hips": [k(0), k(0.15, move=(0, -0.05 * s, 0)), k(0.35, move=(0, 0.06 * s, 0)), k(0.55), k(1.0)],
        "lowerArmR": [k(0), k(0.3, (X, -0.4)), k(0.7, (X, -0.4)), k(1.0)],
        "lowerArmL": [k(0), k(0.3, (X, -0.4)), k(0.7, (X, -0.4)), k(1.0)],
    }
    both(cheer, [k(0), k(0.3, (X, -2.9), (Z, 0.5)), k(0.7, (X, -2.9), (Z, 0.5)), k(1.0)],
         [k(0), k(0.3, (X, -2.9), (Z, -0.5)), k(0.7, (X, -2.9), (Z, -0.5)), k(1.0)])
    sk.animation("cheer", 1.0, cheer)

    # Bending down to the ground and up again.
    pickup = {
        "hips": [k(0), k(0.45, (X, 0.5), move=(0, -0.2 * s, -0.05 * s)), k(0.65, (X, 0.5), move=(0, -0.2 * s, -0.05 * s)),
                 k(1.0)],
        "spine": [k(0), k(0.45, (X, 0.55)), k(0.65, (X, 0.55)), k(1.0)],
        "head": [k(0), k(0.45, (X, -0.4)), k(0.65, (X, -0.4)), k(1.0)],
        "legR": [k(0), k(0.45, (X, -1.3)), k(0.65, (X, -1.3)), k(1.0)],
        "legL": [k(0), k(0.45, (X, -0.9)), k(0.65, (X, -0.9)), k(1.0)],
        "shinR": [k(0), k(0.45, (X, 1.3)), k(0.65, (X, 1.3)), k(1.0)],
        "shinL": [k(0), k(0.45, (X, 1.4)), k(0.65, (X, 1.4)), k(1.0)],
        "footR": [k(0), k(0.45, (X, -0.5)), k(0.65, (X, -0.5)), k(1.0)],
        "footL": [k(0), k(0.45, (X, -1.0)), k(0.65, (X, -1.0)), k(1.0)],
    }
    both(pickup, [k(0), k(0.45, (X, -1.1)), k(0.65, (X, -1.1)), k(1.0)],
         [k(0), k(0.45, (X, -0.3), (Z, -0.3)), k(0.65, (X, -0.3), (Z, -0.3)), k(1.0)])
    sk.animation("pickup", 1.0, pickup)

    # Struck: a jolt backwards.
    hit = {
        "spine": [k(0), k(0.25, (X, -0.3), (Y, 0.15)), k(1.0)],
        "head": [k(0), k(0.25, (X, -0.35)), k(1.0)],
        "hips": [k(0), k(0.25, move=(0, 0, -0.06 * s)), k(1.0)],
    }
    both(hit, [k(0), k(0.25, (Z, 0.5), (X, -0.4)), k(1.0)], [k(0), k(0.25, (Z, -0.5), (X, -0.4)), k(1.0)])
    sk.animation("hit", 1.0, hit)

    # Knees give way, then the figure falls on its back and stays there.
    down = (0.9, 1.5)
    die = {
        "root": [k(0), k(0.35, move=(0, -0.15 * s, 0)), k(down[0], (X, -1.52), move=(0, 0.1 * s, -0.45 * s)),
                 k(down[1], (X, -1.52), move=(0, 0.1 * s, -0.45 * s))],
        "spine": [k(0), k(0.35, (X, 0.35)), k(down[0], (X, -0.1)), k(down[1], (X, -0.1))],
        "head": [k(0), k(0.35, (X, 0.3)), k(down[0], (Y, 0.6)), k(down[1], (Y, 0.6))],
        "legR": [k(0), k(0.35, (X, -0.7)), k(down[0], (X, -0.25), (Z, 0.15)), k(down[1], (X, -0.25), (Z, 0.15))],
        "legL": [k(0), k(0.35, (X, -0.4)), k(down[0], (X, -0.05), (Z, -0.1)), k(down[1], (X, -0.05), (Z, -0.1))],
        "shinR": [k(0), k(0.35, (X, 1.1)), k(down[0], (X, 0.6)), k(down[1], (X, 0.6))],
        "shinL": [k(0), k(0.35, (X, 0.8)), k(down[0], (X, 0.15)), k(down[1], (X, 0.15))],
        "lowerArmR": [k(0), k(down[0], (X, -0.4)), k(down[1], (X, -0.4))],
        "lowerArmL": [k(0), k(down[0], (X, -0.9)), k(down[1], (X, -0.9))],
    }
    both(die, [k(0), k(0.35, (X, -0.8)), k(down[0], (Z, 1.3), (X, -0.3)), k(down[1], (Z, 1.3), (X, -0.3))],
         [k(0), k(0.35, (X, -0.6)), k(down[0], (Z, -1.1), (X, -0.6)), k(down[1], (Z, -1.1), (X, -0.6))])
    sk.animation("die", down[1], die)
    # Lying where it fell.
    sk.animation("dead", 1.0, {bone: [k(0.0, *keys[-1][1], move=keys[-1][2]), k(1.0, *keys[-1][1], move=keys[-1][2])]
                               for bone, keys in die.items()})


@skeleton("humanoid")
def humanoid_skeleton():
    return figure_skeleton(Body())


@skeleton("goblin")
def goblin_skeleton():
    return figure_skeleton(goblin_body())


def limb(model, atlas_name, swatch, points, radii, bones, segments=6, material=FIGURE, cap_end=False,
         cap_start=False, side=X):
    """A tapered tube through the points; each point's bone weights are given by bones (list per point)."""
    rings = [(p, r if np.isscalar(r) else r[0], r if np.isscalar(r) else r[1]) for p, r in zip(points, radii)]
    piece = tube(rings, segments=segments, cap_end=cap_end, cap_start=cap_start, side=side)
    row = segments + 1
    weights = []
    for bone in bones:
        weights += [bone] * row
    if cap_start:
        weights += [bones[0]] * (row + 1)
    if cap_end:
        weights += [bones[-1]] * (row + 1)
    piece.weights = [list(w) if isinstance(w, list) else [(w, 1.0)] for w in weights]
    return model.add(piece, material, atlas_name, swatch)


def mix(a, b, t=0.5):
    return [(a, 1 - t), (b, t)]


def add_mirrored(model, piece):
    """Adds the mirror image of a right-side piece (bones ...R -> ...L, right hand -> left hand)."""
    twin = piece.mirrored_x()
    swap = {"itemRightHand": "itemLeftHand"}

    def other(bone):
        if bone in swap:
            return swap[bone]
        return bone[:-1] + "L" if bone.endswith("R") else bone
    twin.weights = [[(other(b), w) for b, w in ws] for ws in piece.weights]
    model.pieces.append(twin)
    return twin


def humanoid_figure(look, body=None):
    """A human figure of a look: a dict of swatch names and extra parts."""
    body = body or Body(**look.get("body", {}))
    sk = SKELETONS[look.get("skeleton", "humanoid")]()
    m = Model(sk, look.get("skeleton", "humanoid") + ".skeleton")
    A = "figures"
    s = body.s
    skin = look.get("skin", "skin")
    hip_y, waist_y, neck_y = body.hip, body.waist, body.neck

    # Legs: trousers to the boots, boots with feet.
    for side in ("R",):
        leg, knee, ankle = body.leg, body.knee, body.ankle
        x = leg[0]
        points = [(x * 0.7, hip_y + 0.02 * s, 0), (x, leg[1] - 0.06 * s, 0), between(leg, knee, 0.5), knee,
                  between(knee, ankle, 0.35)]
        radii = [body.leg_r * 1.1, body.leg_r, body.leg_r * 0.86, body.leg_r * 0.72, body.leg_r * 0.7]
        bones = [mix("hips", "leg" + side, 0.5), "leg" + side, "leg" + side, mix("leg" + side, "shin" + side),
                 "shin" + side]
        add_mirrored(m, limb(m, A, look["trousers"], points, radii, bones))
        boot_top = between(knee, ankle, 0.25)
        points = [boot_top + (0, 0.01 * s, 0.0), between(knee, ankle, 0.6), ankle + (0, 0.02 * s, 0),
                  ankle - (0, 0.03 * s, 0)]
        radii = [body.leg_r * 0.82, body.leg_r * 0.68, body.leg_r * 0.62, body.leg_r * 0.6]
        bones = ["shin" + side, "shin" + side, mix("shin" + side, "foot" + side), "foot" + side]
        add_mirrored(m, limb(m, A, look["boots"], points, radii, bones, cap_start=True))
        foot = ellipsoid((x, 0.045 * s, 0.045 * s), np.array((0.055, 0.05, 0.125)) * s, rings=3, segments=6)
        foot.p[:, 1] = np.maximum(foot.p[:, 1], 0.0)
        add_mirrored(m, m.add(foot, FIGURE, A, look["boots"], "foot" + side))

    # Body: the tunic from its hem to the collar.
    robe = look.get("robe", False)
    hem_y = 0.12 * s if robe else hip_y - 0.2 * s
    hem = (0.26 if robe else 0.19) * s
    chest = look.get("chest", 1.0)
    waist = look.get("waist", 1.0)
    h = body.hunch
    rings = [((0, hem_y, 0), hem, hem * 0.8), ((0, hip_y - 0.08 * s, 0), 0.17 * s * max(waist, 1), 0.12 * s),
             ((0, hip_y + 0.02 * s, 0), 0.16 * s, 0.11 * s), ((0, waist_y, h * 0.3), 0.145 * s * waist, 0.1 * s),
             ((0, 1.29 * s, h * 0.6), 0.175 * s * chest, 0.115 * s * chest),
             ((0, 1.41 * s, h * 0.8), 0.195 * s, 0.11 * s), ((0, 1.475 * s, h * 0.9), 0.15 * s, 0.09 * s),
             ((0, neck_y + 0.015 * s, h), 0.06 * s, 0.055 * s)]
    if robe:
        rings.insert(1, ((0, 0.5 * s, 0), 0.22 * s, 0.18 * s))
    torso = tube(rings, segments=8, side=X, cap_start=True)

    def torso_bones(p):
        if p[1] > neck_y - 0.02 * s:
            return [("spine", 0.6), ("head", 0.4)]
        if robe and p[1] < hip_y - 0.1 * s:
            # A long robe follows the legs a little.
            side = "legR" if p[0] < 0 else "legL"
            t = min(1.0, (hip_y - 0.1 * s - p[1]) / (0.6 * s)) * min(1.0, abs(p[0]) / (0.12 * s))
            return [("hips", 1 - 0.6 * t), (side, 0.6 * t)]
        if p[1] < hip_y - 0.06 * s and not robe:
            side = "legR" if p[0] < 0 else "legL"
            t = min(1.0, abs(p[0]) / (0.15 * s)) * 0.5
            return [("hips", 1 - t), (side, t)]
        return blend("hips", "spine", hip_y + 0.04 * s, 1.26 * s)(p)
    m.add(torso.skin(torso_bones), FIGURE, A, look["tunic"])
    if "belt" in look:
        belt = tube([((0, hip_y - 0.02 * s, 0), 0.168 * s, 0.118 * s), ((0, hip_y + 0.045 * s, 0), 0.162 * s,
                                                                         0.113 * s)], segments=9)
        m.add(belt, FIGURE, A, look["belt"], "hips")
        buckle = box((0, hip_y + 0.012 * s, 0.118 * s), np.array((0.05, 0.05, 0.012)) * s)
        m.add(buckle, FIGURE, A, "gold", "hips")

    # Neck and head.
    head_c, head_r = body.head_centre, body.head_radii
    neck = tube([((0, neck_y - 0.02 * s, h), 0.048 * s, 0.048 * s), ((0, head_c[1] - 0.06 * s, head_c[2] - 0.01),
                                                                   0.045 * s, 0.045 * s)], segments=6)
    m.add(neck.skin(blend("spine", "head", neck_y - 0.02 * s, neck_y + 0.03 * s)), FIGURE, A, skin)
    m.add(ellipsoid(head_c, head_r, rings=5, segments=9), FIGURE, A, look.get("face", "face"), "head")
    nose = ellipsoid(head_c + np.array((0, -0.015, head_r[2] * 0.92)) * (1, 1, 1), np.array((0.018, 0.03, 0.03)) * s,
                     rings=3, segments=6)
    m.add(nose, FIGURE, A, skin, "head")
    ear = ellipsoid(head_c + np.array((-head_r[0] * 0.95, -0.005, -0.005)), np.array((0.018, 0.035, 0.025)) * s,
                    rings=3, segments=6)
    add_mirrored(m, m.add(ear, FIGURE, A, skin, "head"))
    hair_style = look.get("hair")
    if hair_style:
        colour = look["hair_colour"]
        cap = ellipsoid(head_c + np.array((0, 0.02 * s, -0.012 * s)), head_r * (1.08, 1.0, 1.08), rings=3,
                        segments=9, cut=(0.0, 0.52))
        m.add(cap, FIGURE, A, colour, "head")
        back = ellipsoid(head_c + np.array((0, -0.01 * s, -0.03 * s)), head_r * (1.06, 0.95, 0.95), rings=3,
                         segments=9, cut=(0.3, 0.75))
        # Only the back half: hair does not cover the face.
        keep = back.p[:, 2] < head_c[2] + 0.02 * s
        back.f = back.f[np.all(keep[back.f], axis=1)]
        m.add(back, FIGURE, A, colour, "head")
        if hair_style == "long":
            tail = tube([(head_c + np.array((0, -0.02, -0.1)) * (1, s, s), 0.06 * s, 0.035 * s),
                         (head_c + np.array((0, -0.16, -0.125)) * (1, s, s), 0.055 * s, 0.03 * s),
                         (head_c + np.array((0, -0.32, -0.12)) * (1, s, s), 0.03 * s, 0.02 * s)],
                        segments=6, cap_end=True)
            tail.skin(blend("head", "spine", head_c[1] - 0.1 * s, head_c[1] - 0.3 * s))
            m.add(tail, FIGURE, A, colour)
    if look.get("beard"):
        beard = ellipsoid(head_c + np.array((0, -0.075, 0.07)) * (1, s, s), np.array((0.075, 0.07, 0.06)) * s,
                          rings=4, segments=8)
        m.add(beard, FIGURE, A, look["hair_colour"], "head")
    if look.get("hat"):
        brim_y = head_c[1] + head_r[1] * 0.45
        hat = lathe([(0, brim_y - 0.005), (0.2 * s, brim_y - 0.005), (0.2 * s, brim_y + 0.01), (0.1 * s, brim_y + 0.02),
                     (0.095 * s, brim_y + 0.13 * s), (0.0, brim_y + 0.15 * s)], segments=10,
                    centre=(0, 0, head_c[2]))
        m.add(hat, FIGURE, A, look["hat"], "head")
    if look.get("hood"):
        hood = ellipsoid(head_c + np.array((0, 0.005, -0.02)) * (1, s, s), head_r * (1.22, 1.12, 1.2), rings=5,
                         segments=10, cut=(0.0, 0.85))
        keep = ~((hood.p[:, 2] > head_c[2] + 0.04 * s) & (hood.p[:, 1] < head_c[1] + 0.07 * s))
        hood.f = hood.f[np.all(keep[hood.f], axis=1)]
        m.add(hood.skin(blend("spine", "head", neck_y, head_c[1])), FIGURE, A, look["hood"])
        cape = tube([((0, neck_y + 0.02 * s, h - 0.01), 0.12 * s, 0.08 * s),
                     ((0, 1.38 * s, h * 0.8 - 0.03 * s), 0.24 * s, 0.15 * s)], segments=9)
        m.add(cape.skin(blend("spine", "head", neck_y - 0.1 * s, neck_y + 0.04 * s)), FIGURE, A, look["hood"])

    # Arms: sleeve, bare or covered forearm, hand.
    shoulder, elbow, hand = body.shoulder, body.elbow, body.hand
    ar = body.arm_r
    sleeve_end = between(shoulder, elbow, look.get("sleeve", 0.55))
    sleeve = limb(m, A, look.get("sleeves", look["tunic"]),
                  [shoulder + (0.045 * s, 0.035 * s, 0), shoulder - (0, 0.02 * s, 0), sleeve_end],
                  [ar * 1.25, ar * 1.2, ar * 1.05], [mix("spine", "upperArmR", 0.6), "upperArmR", "upperArmR"],
                  segments=6)
    add_mirrored(m, sleeve)
    arm_skin = look.get("arms", skin)
    arm = limb(m, A, arm_skin, [between(shoulder, elbow, 0.3), elbow, between(elbow, hand, 0.55),
                                hand + (0, 0.03 * s, 0)],
               [ar * 0.92, ar * 0.8, ar * 0.72, ar * 0.6],
               ["upperArmR", mix("upperArmR", "lowerArmR"), "lowerArmR", mix("lowerArmR", "itemRightHand", 0.3)])
    add_mirrored(m, arm)
    if look.get("bracers"):
        bracer = limb(m, A, look["bracers"], [between(elbow, hand, 0.25), hand + (0, 0.045 * s, 0)],
                      [ar * 0.85, ar * 0.78], ["lowerArmR", "lowerArmR"], cap_end=True)
        add_mirrored(m, bracer)
    palm = ellipsoid(hand + (0, -0.025 * s, 0.005), np.array((0.034, 0.06, 0.048)) * s, rings=3, segments=6)
    add_mirrored(m, m.add(palm, FIGURE, A, look.get("hands", skin), "itemRightHand"))
    if look.get("pauldrons"):
        pad = ellipsoid(shoulder + (-0.02 * s, 0.02 * s, 0), np.array((0.095, 0.075, 0.1)) * s, rings=4, segments=8,
                        cut=(0.0, 0.6))
        add_mirrored(m, m.add(pad.skin(lambda p: [("upperArmR", 0.7), ("spine", 0.3)]), FIGURE, A, look["pauldrons"]))
    if look.get("quiver"):
        quiver = tube([((0.08 * s, 1.02 * s, -0.15 * s), 0.05 * s, 0.05 * s),
                       ((-0.1 * s, 1.45 * s, -0.16 * s), 0.055 * s, 0.055 * s)], segments=6, cap_start=True)
        m.add(quiver, FIGURE, A, "leather", "spine")
        for dx in (-0.02, 0.0, 0.02):
            shaft = box((-0.11 * s + dx, 1.5 * s, -0.16 * s), np.array((0.012, 0.1, 0.012)) * s)
            m.add(shaft, FIGURE, A, "cloth_white", "spine")
        strap = tube([((0.14 * s, 1.02 * s, 0.0), 0.02 * s, 0.115 * s), ((-0.14 * s, 1.42 * s, 0.0), 0.02 * s,
                                                                         0.12 * s)], segments=6)
        m.add(strap, FIGURE, A, "leather_dark", "spine")
    if look.get("apron"):
        apron = quad([(-0.13 * s, hip_y - 0.45 * s, 0.19 * s), (0.13 * s, hip_y - 0.45 * s, 0.19 * s),
                      (0.12 * s, hip_y + 0.25 * s, 0.125 * s), (-0.12 * s, hip_y + 0.25 * s, 0.125 * s)])
        apron.skin(lambda p: [("hips", 0.7), ("spine", 0.3)] if p[1] > hip_y else [("hips", 1.0)])
        m.add(apron, FIGURE, A, look["apron"])
    return m


LOOKS = {
    "humanoid": {"tunic": "tunic_blue", "trousers": "trousers_brown", "boots": "leather_dark", "belt": "leather",
                 "hair": "short", "hair_colour": "hair_brown", "bracers": "leather", "pauldrons": "metal"},
    "humanoid_female": {"tunic": "tunic_blue", "trousers": "trousers_brown", "boots": "leather_dark",
                        "belt": "leather", "hair": "long", "hair_colour": "hair_blond", "bracers": "leather",
                        "pauldrons": "metal", "chest": 0.95, "waist": 0.85,
                        "body": {"height": 1.78, "shoulders": 0.185, "hips": 0.095}},
    "archer": {"tunic": "tunic_green", "trousers": "trousers_grey", "boots": "leather", "belt": "leather_dark",
               "hood": "cloak_brown", "hair_colour": "hair_black", "bracers": "leather", "quiver": True,
               "sleeve": 1.0},
    "archer_female": {"tunic": "tunic_green", "trousers": "trousers_grey", "boots": "leather", "belt": "leather_dark",
                      "hair": "long", "hair_colour": "hair_brown", "bracers": "leather", "quiver": True,
                      "sleeve": 1.0, "chest": 0.95, "waist": 0.85,
                      "body": {"height": 1.76, "shoulders": 0.18, "hips": 0.095}},
    "trader": {"tunic": "robe_red", "trousers": "trousers_brown", "boots": "leather_dark", "belt": "gold",
               "robe": True, "hat": "cloth_yellow", "beard": True, "hair": "short", "hair_colour": "hair_grey",
               "sleeves": "robe_red", "sleeve": 1.0, "apron": "cloth_white", "face": "face_dark", "skin": "skin_dark"},
}


def register_figures():
    for name in LOOKS:
        model(name)(lambda name=name: humanoid_figure(LOOKS[name]))


register_figures()


# ---------------------------------------------------------------- goblins

def goblin_body():
    return Body(height=1.45, shoulders=0.2, hips=0.1, arm=0.07, leg=0.085, head=1.5, hunch=0.07)


def goblin_figure(chief=False):
    body = goblin_body()
    sk = SKELETONS["goblin"]()
    m = Model(sk, "goblin.skeleton")
    A = "goblin"
    h = body.hunch
    # Long arms: the hands hang near the knees.
    leg, knee, ankle = body.leg, body.knee, body.ankle
    x = leg[0]
    add_mirrored(m, limb(m, A, "skin", [leg + (0.02, 0.03, 0), knee, ankle + (0, 0.02, 0)],
                         [body.leg_r * 1.05, body.leg_r * 0.72, body.leg_r * 0.6],
                         [mix("hips", "legR", 0.7), mix("legR", "shinR"), "shinR"], segments=4, material=GOBLIN))
    foot = ellipsoid((x * 1.1, 0.045, 0.07), np.array((0.075, 0.05, 0.15)) * (1.2, 1, 1), rings=2, segments=5)
    foot.p[:, 1] = np.maximum(foot.p[:, 1], 0.0)
    add_mirrored(m, m.add(foot, GOBLIN, A, "skin_dark", "footR"))
    # A loincloth and a ragged vest over a round belly.
    hip_y, waist_y, neck_y = body.hip, body.waist, body.neck
    rings = [((0, hip_y - 0.17, 0.0), 0.2, 0.16), ((0, hip_y - 0.02, 0), 0.17, 0.14), ((0, waist_y, 0.06), 0.19, 0.17),
             ((0, (waist_y + neck_y) / 2, h + 0.03), 0.2, 0.14), ((0, neck_y - 0.03, h + 0.02), 0.17, 0.1),
             ((0, neck_y + 0.03, h), 0.07, 0.06)]
    torso = tube(rings, segments=6, cap_start=True)

    def torso_bones(p):
        if p[1] < hip_y - 0.06:
            side = "legR" if p[0] < 0 else "legL"
            t = min(1.0, abs(p[0]) / 0.18) * 0.5
            return [("hips", 1 - t), (side, t)]
        if p[1] > neck_y:
            return [("spine", 0.6), ("head", 0.4)]
        return blend("hips", "spine", hip_y + 0.02, waist_y + 0.12)(p)
    torso.skin(torso_bones)
    # Skin above the belt, rags below.
    upper = torso.copy()
    lower = torso.copy()
    split = hip_y + 0.06
    upper.f = torso.f[torso.p[torso.f].mean(axis=1)[:, 1] >= split]
    lower.f = torso.f[torso.p[torso.f].mean(axis=1)[:, 1] < split]
    m.add(upper, GOBLIN, A, "skin")
    m.add(lower, GOBLIN, A, "rags")
    belt = tube([((0, split - 0.03, 0.01), 0.185, 0.15), ((0, split + 0.025, 0.02), 0.188, 0.158)], segments=6)
    m.add(belt.skin(lambda p: [("hips", 0.6), ("spine", 0.4)]), GOBLIN, A, "leather")
    vest = tube([((0, split + 0.02, 0.02), 0.2, 0.165), ((0, (waist_y + neck_y) / 2, h + 0.02), 0.208, 0.148),
                 ((0, neck_y - 0.02, h + 0.01), 0.175, 0.105)], segments=6)
    keep = ~(vest.p[:, 2] > 0.08)
    vest.f = vest.f[np.all(keep[vest.f], axis=1)]
    m.add(vest.skin(blend("hips", "spine", hip_y + 0.02, waist_y + 0.12)), GOBLIN, A, "red" if chief else "leather")
    # The big head with its nose and long ears.
    head_c, head_r = body.head_centre + np.array((0, -0.03, 0.05)), body.head_radii * (1.0, 0.9, 0.95)
    m.add(ellipsoid(head_c, head_r, rings=4, segments=7), GOBLIN, A, "face", "head")
    nose = lathe([(0.035, 0), (0.0, 0.11)], segments=5, axis=rotation((X, math.pi / 2 + 0.5)),
                 centre=head_c + (0, -0.02, head_r[2] * 0.85))
    m.add(nose, GOBLIN, A, "skin_dark", "head")
    ear = lathe([(0.04, 0), (0.0, 0.2)], segments=4,
                axis=rotation((Z, math.pi / 2 - 0.35), (Y, -0.3)) @ np.diag((1.0, 1.0, 0.35)),
                centre=head_c + (-head_r[0] * 0.9, 0.02, -0.01))
    add_mirrored(m, m.add(ear, GOBLIN, A, "skin", "head"))
    # Arms.
    shoulder, elbow, hand = body.shoulder, body.elbow, body.hand
    ar = body.arm_r
    add_mirrored(m, limb(m, A, "skin", [shoulder + (0.03, 0.02, 0), elbow, hand + (0, 0.04, 0)],
                         [ar * 1.1, ar * 0.8, ar * 0.65],
                         [mix("spine", "upperArmR", 0.7), mix("upperArmR", "lowerArmR"), "lowerArmR"],
                         segments=4, material=GOBLIN))
    palm = ellipsoid(hand + (0, -0.03, 0.01), np.array((0.045, 0.07, 0.055)), rings=2, segments=4)
    add_mirrored(m, m.add(palm, GOBLIN, A, "skin_dark", "itemRightHand"))
    if chief:
        pad = ellipsoid(shoulder + (-0.02, 0.03, 0), np.array((0.11, 0.08, 0.11)), rings=4, segments=8,
                        cut=(0.0, 0.6))
        add_mirrored(m, m.add(pad.skin(lambda p: [("upperArmR", 0.7), ("spine", 0.3)]), GOBLIN, A, "metal"))
        for i in range(5):
            a = -0.6 + 0.3 * i
            tooth = lathe([(0.012, 0), (0.0, 0.05)], segments=5, axis=rotation((X, math.pi)),
                          centre=(0.14 * math.sin(a), neck_y - 0.05, h + 0.1 * math.cos(a) + 0.02))
            m.add(tooth, GOBLIN, A, "bone", "spine")
    return m


@model("goblin")
def goblin():
    return goblin_figure()


@model("goblin_chief")
def goblin_chief():
    return goblin_figure(chief=True)


# ---------------------------------------------------------------- worn equipment

def worn_armour(kind):
    """Armour over the figure, on the humanoid skeleton: it plays the wearer's actions."""
    body = Body()
    m = Model(SKELETONS["humanoid"](), "humanoid.skeleton")
    A = "figures"
    s = body.s
    hip_y, waist_y, neck_y = body.hip, body.waist, body.neck
    grow = 1.08
    swatch = {"leather": "leather", "chain": "chain", "robe": "tunic_purple"}[kind]
    hem_y = 0.15 * s if kind == "robe" else hip_y - (0.1 if kind == "leather" else 0.22) * s
    rings = [((0, hem_y, 0), (0.27 if kind == "robe" else 0.2) * s, (0.21 if kind == "robe" else 0.15) * s),
             ((0, hip_y, 0), 0.168 * grow * s, 0.118 * grow * s), ((0, waist_y, 0), 0.152 * grow * s, 0.106 * grow * s),
             ((0, 1.29 * s, 0), 0.182 * grow * s, 0.12 * grow * s), ((0, 1.41 * s, 0), 0.2 * grow * s, 0.115 * grow * s),
             ((0, 1.475 * s, 0), 0.155 * grow * s, 0.095 * grow * s), ((0, neck_y + 0.005 * s, 0), 0.075 * s, 0.07 * s)]
    if kind == "robe":
        rings.insert(1, ((0, 0.55 * s, 0), 0.23 * s, 0.19 * s))
    shell = tube(rings, segments=9)

    def bones(p):
        if p[1] < hip_y - 0.06 * s:
            side = "legR" if p[0] < 0 else "legL"
            t = min(1.0, (hip_y - 0.06 * s - p[1]) / (0.6 * s)) * min(1.0, abs(p[0]) / (0.12 * s)) * 0.6
            return [("hips", 1 - t), (side, t)]
        if p[1] > neck_y - 0.02 * s:
            return [("spine", 0.7), ("head", 0.3)]
        return blend("hips", "spine", hip_y + 0.04 * s, 1.26 * s)(p)
    m.add(shell.skin(bones), FIGURE, A, swatch)
    shoulder, elbow = body.shoulder, body.elbow
    ar = body.arm_r
    sleeve = limb(m, A, swatch, [shoulder + np.array((0.05, 0.04, 0)) * s, shoulder - np.array((0, 0.02, 0)) * s,
                                 between(shoulder, elbow, 0.75 if kind != "leather" else 0.4)],
                  [ar * 1.45, ar * 1.38, ar * 1.2], [mix("spine", "upperArmR", 0.6), "upperArmR", "upperArmR"])
    add_mirrored(m, sleeve)
    if kind == "leather":
        pad = ellipsoid(shoulder + np.array((-0.02, 0.03, 0)) * s, np.array((0.105, 0.08, 0.11)) * s, rings=4,
                        segments=8, cut=(0.0, 0.62))
        add_mirrored(m, m.add(pad.skin(lambda p: [("upperArmR", 0.7), ("spine", 0.3)]), FIGURE, A, "leather_dark"))
        belt = tube([((0, hip_y - 0.03 * s, 0), 0.183 * s, 0.13 * s), ((0, hip_y + 0.04 * s, 0), 0.18 * s, 0.128 * s)],
                    segments=9)
        m.add(belt, FIGURE, A, "leather_dark", "hips")
    return m


def worn_gloves(swatch):
    body = Body()
    m = Model(SKELETONS["humanoid"](), "humanoid.skeleton")
    s = body.s
    hand, elbow = body.hand, body.elbow
    cuff = limb(m, "figures", swatch, [between(elbow, hand, 0.55), hand + np.array((0, 0.035, 0)) * s],
                [body.arm_r * 0.95, body.arm_r * 0.85], ["lowerArmR", mix("lowerArmR", "itemRightHand", 0.3)],
                cap_start=True)
    add_mirrored(m, cuff)
    palm = ellipsoid(hand + np.array((0, -0.025, 0.005)) * s, np.array((0.038, 0.066, 0.053)) * s, rings=3, segments=6)
    add_mirrored(m, m.add(palm, FIGURE, "figures", swatch, "itemRightHand"))
    return m


def variants(table):
    """Registers models made by one function from different arguments: name -> (function, arguments)."""
    for name, (make, args) in table.items():
        model(name)(lambda make=make, args=args: make(*args))


variants({
    "armour_leather_worn": (worn_armour, ("leather",)),
    "armour_chain_worn": (worn_armour, ("chain",)),
    "robe_worn": (worn_armour, ("robe",)),
    "gloves_worn": (worn_gloves, ("leather",)),
    "gauntlets_worn": (worn_gloves, ("metal",)),
})


# ---------------------------------------------------------------- items (material "Item")

ITEM = "Item"


def atlas_model(parts, material, atlas_name):
    """A model of (piece, swatch) parts, all of one material showing one atlas."""
    m = Model()
    for piece, swatch in parts:
        m.add(piece, material, atlas_name, swatch)
    return m


def item_model(parts):
    return atlas_model(parts, ITEM, "items")


def blade_parts(length, width, guard, grip, steel="steel", hilt="gold", wrap="leather_dark"):
    """A sword along +z with its grip at the origin."""
    w, t = width, width * 0.22
    # A diamond section, widest at the guard, tapering to the point.
    blade = lathe([(0.0001, 0), (1, 0.0001), (1, 0.85), (0.0, 1.0)], segments=4,
                  axis=rotation((X, math.pi / 2)) @ np.diag((w / 2, length, t)) @ rotation((Y, math.pi / 4)),
                  centre=(0, 0, guard * 0.15))
    parts = [(blade, steel)]
    parts.append((box((0, 0, guard * 0.1), (guard, 0.035, 0.035)), hilt))
    parts.append((tube([((0, 0, -grip), 0.017, 0.017), ((0, 0, 0.0), 0.019, 0.019)], segments=6), wrap))
    parts.append((ellipsoid((0, 0, -grip - 0.015), (0.026, 0.026, 0.026), rings=4, segments=6), hilt))
    return parts


@model("sword")
def sword():
    return item_model(blade_parts(0.78, 0.07, 0.24, 0.14))


@model("sword_long")
def sword_long():
    return item_model(blade_parts(1.0, 0.075, 0.3, 0.2, hilt="steel", wrap="leather"))


@model("long_sw")
def long_sw():
    """The start menu's long sword: point at the origin, the blade along +y."""
    m = sword_long()
    for piece in m.pieces:
        piece.transform(rotation((X, -math.pi / 2)), offset=(0, 1.0 + 0.03, 0))
    return m


@model("club")
def club():
    head = ellipsoid((0, 0, 0.5), (0.075, 0.075, 0.2), rings=3, segments=5)
    head.displace(lambda p: 0.012 * math.sin(p[2] * 40) * math.cos(p[0] * 60))
    parts = [(tube([((0, 0, -0.12), 0.03, 0.03), ((0, 0, 0.38), 0.045, 0.045)], segments=4, cap_start=True), "wood"),
             (head, "wood")]
    for i in range(3):
        a = i * 2 * math.pi / 3
        spike = lathe([(0.012, 0), (0.0, 0.06)], segments=5, axis=rotation((X, math.pi / 2), (Z, a)),
                      centre=(0.06 * math.cos(a), 0.06 * math.sin(a), 0.48 + 0.05 * (i % 2)))
        parts.append((spike, "iron"))
    return item_model(parts)


def bow_parts(length, bend, wood="wood"):
    """A bow along z with its grip at the origin; the tips bend toward +y, where the string runs."""
    points = []
    for i in range(9):
        t = -1 + 2 * i / 8
        points.append(((0, bend * (t * t), t * length / 2), 0.022 - 0.008 * abs(t), 0.016 - 0.005 * abs(t)))
    limbs = tube(points, segments=6, side=X, cap_start=True, cap_end=True)
    string = box((0, bend + 0.006, 0), (0.006, 0.006, length))
    grip = tube([((0, 0, -0.06), 0.026, 0.02), ((0, 0, 0.06), 0.026, 0.02)], segments=6)
    return [(limbs, wood), (string, "string"), (grip, "leather_dark")]


def bow_model(length, bend, wood):
    return item_model(bow_parts(length, bend, wood))


variants({"bow": (bow_model, (1.1, 0.16, "wood")), "bow_long": (bow_model, (1.45, 0.18, "leather_dark"))})


@model("staff")
def staff():
    pole = tube([((0, 0, -0.55), 0.022, 0.022), ((0, 0, 0.8), 0.028, 0.028)], segments=7, cap_start=True)
    claw = lathe([(0.028, 0.8), (0.06, 0.86), (0.07, 0.93), (0.045, 0.95)], segments=8, axis=rotation((X, math.pi / 2)))
    gem = ellipsoid((0, 0, 0.93), (0.05, 0.05, 0.06), rings=5, segments=8)
    return item_model([(pole, "wood"), (claw, "gold"), (gem, "gem_red")])


def round_shield(radius, rim, boss, face):
    """A shield facing +x (outward on the left arm), its grip at the origin."""
    front = lathe([(0, 0.05), (radius * 0.35, 0.045), (radius, 0.02), (radius, 0.02), (radius, -0.01),
                   (radius, -0.01), (0, -0.005)][::-1], segments=20, axis=rotation((Z, -math.pi / 2)),
                  centre=(0.06, 0, 0.04))
    parts = [(front, face)]
    rim_piece = lathe([(radius - rim, 0.03), (radius + 0.01, 0.025), (radius + 0.01, -0.012), (radius - rim, -0.012)],
                      segments=20, axis=rotation((Z, -math.pi / 2)), centre=(0.06, 0, 0.04))
    parts.append((rim_piece, "iron"))
    parts.append((ellipsoid((0.11, 0, 0.04), (boss * 0.6, boss, boss), rings=4, segments=10), "steel"))
    return parts


@model("shield")
def shield():
    return item_model(round_shield(0.3, 0.03, 0.07, "wood"))


@model("buckler")
def buckler():
    """The start menu's buckler: lying on its back, the boss up (+y)."""
    m = item_model(round_shield(0.3, 0.035, 0.07, "paint_blue"))
    for piece in m.pieces:
        piece.transform(rotation((Z, math.pi / 2)), offset=(0, -0.06, -0.04))
    return m


@model("shield_tower")
def shield_tower():
    plate = box((0.07, 0, 0.02), (0.04, 0.75, 0.45), taper=1.0)
    plate.p[:, 2] *= np.where(plate.p[:, 1] < -0.2, 0.8, 1.0)
    cross_v = box((0.095, 0, 0.02), (0.012, 0.6, 0.06))
    cross_h = box((0.095, 0.1, 0.02), (0.012, 0.06, 0.35))
    return item_model([(plate, "paint_blue"), (cross_v, "gold"), (cross_h, "gold")])


@model("helmet")
def helmet():
    """An iron helmet hanging from the crown bone, the visor looking along +z."""
    dome = ellipsoid((0, -0.12, 0), (0.145, 0.15, 0.155), rings=6, segments=14, cut=(0.0, 0.55))
    rim = tube([((0, -0.14, 0), 0.148, 0.158), ((0, -0.118, 0), 0.15, 0.16)], segments=14)
    nose = box((0, -0.19, 0.155), (0.028, 0.12, 0.02))
    crest = box((0, 0.02, -0.01), (0.022, 0.05, 0.24))
    return item_model([(dome, "iron"), (rim, "steel"), (nose, "steel"), (crest, "steel")])


@model("cap")
def cap():
    dome = ellipsoid((0, -0.13, -0.01), (0.14, 0.14, 0.15), rings=5, segments=12, cut=(0.0, 0.5))
    band = tube([((0, -0.14, -0.01), 0.142, 0.152), ((0, -0.115, -0.01), 0.144, 0.154)], segments=12)
    return item_model([(dome, "leather"), (band, "leather_dark")])


@model("leathArm")
def leath_arm():
    """Leather armour lying flat on its back."""
    body = ellipsoid((0, 0.05, 0), (0.2, 0.06, 0.3), rings=5, segments=12, cut=(0.0, 0.55))
    sleeves = [ellipsoid((sign * 0.24, 0.04, 0.18), (0.07, 0.045, 0.12), rings=4, segments=8) for sign in (-1, 1)]
    belt = box((0, 0.1, -0.1), (0.36, 0.03, 0.06))
    collar = tube([((0, 0.085, 0.27), 0.07, 0.03), ((0, 0.11, 0.3), 0.065, 0.025)], segments=8)
    return item_model([(body, "leather")] + [(s_, "leather") for s_ in sleeves] + [(belt, "leather_dark"),
                                                                                   (collar, "leather_dark")])


@model("chainmail")
def chainmail():
    body = ellipsoid((0, 0.05, 0), (0.21, 0.06, 0.32), rings=5, segments=12, cut=(0.0, 0.55))
    sleeves = [ellipsoid((sign * 0.25, 0.04, 0.16), (0.07, 0.045, 0.14), rings=4, segments=8) for sign in (-1, 1)]
    return item_model([(body, "iron")] + [(s_, "iron") for s_ in sleeves])


@model("robe")
def robe():
    body = ellipsoid((0, 0.04, 0), (0.26, 0.05, 0.4), rings=5, segments=12, cut=(0.0, 0.55))
    body.displace(lambda p: 0.015 * math.sin(p[0] * 30))
    belt = box((0, 0.08, 0.05), (0.42, 0.02, 0.05))
    return item_model([(body, "gem_red"), (belt, "gold")])


def glove(at, swatch):
    palm = ellipsoid(at, (0.05, 0.03, 0.08), rings=4, segments=8)
    cuff = tube([(np.add(at, (0, 0, -0.06)), 0.05, 0.035), (np.add(at, (0, 0, -0.13)), 0.055, 0.04)], segments=8,
                cap_start=True, side=X)
    thumb = ellipsoid(np.add(at, (0.05, 0, 0.01)), (0.02, 0.018, 0.04), rings=3, segments=6)
    return [(palm, swatch), (cuff, swatch), (thumb, swatch)]


def glove_pair(swatch):
    return item_model(glove((-0.07, 0.03, 0.02), swatch) + glove((0.07, 0.03, -0.02), swatch))


variants({"gloves": (glove_pair, ("leather",)), "gauntlets": (glove_pair, ("iron",))})


def ring_parts(metal, gem, centre=(0, 0, 0)):
    """A ring lying flat: a torus, with a gem on its rim."""
    n, m_ = 14, 6
    positions, uvs, faces = [], [], []
    for i in range(n + 1):
        a = 2 * math.pi * i / n
        for j in range(m_ + 1):
            b = 2 * math.pi * j / m_
            r = 0.05 + 0.012 * math.cos(b)
            positions.append((r * math.cos(a), 0.012 + 0.012 * math.sin(b), r * math.sin(a)))
            uvs.append((i / n, j / m_))
    for i in range(n):
        for j in range(m_):
            a_ = i * (m_ + 1) + j
            b_ = a_ + m_ + 1
            faces += [(a_, a_ + 1, b_), (a_ + 1, b_ + 1, b_)]
    positions = np.array(positions) + np.asarray(centre)
    faces = np.array(faces)
    torus = Piece(positions, smooth_normals(positions, faces, [0] * len(positions)), uvs, faces)
    parts = [(torus, metal)]
    if gem:
        parts.append((ellipsoid(np.add(centre, (0, 0.028, 0.058)), (0.022, 0.02, 0.022), rings=4, segments=8), gem))
    return parts


def ring_model(metal, gem):
    return item_model(ring_parts(metal, gem))


variants({"gold_rng": (ring_model, ("gold", "gem_blue")), "ring_ember": (ring_model, ("copper", "gem_red"))})


@model("amulet")
def amulet():
    chain = tube([((0.12 * math.cos(a), 0.008, 0.12 * math.sin(a) + 0.05), 0.006, 0.006)
                  for a in np.linspace(0.3, 2 * math.pi - 0.3, 14)], segments=4)
    pendant = ellipsoid((0, 0.015, -0.09), (0.045, 0.015, 0.055), rings=4, segments=10)
    gem = ellipsoid((0, 0.03, -0.09), (0.02, 0.01, 0.025), rings=3, segments=8)
    return item_model([(chain, "gold"), (pendant, "gold"), (gem, "gem_red")])


@model("amulet_bone")
def amulet_bone():
    chain = tube([((0.12 * math.cos(a), 0.008, 0.12 * math.sin(a) + 0.05), 0.006, 0.006)
                  for a in np.linspace(0.3, 2 * math.pi - 0.3, 14)], segments=4)
    fang = lathe([(0.02, 0), (0.0, 0.09)], segments=6, axis=rotation((X, -math.pi / 2)), centre=(0, 0.02, -0.08))
    return item_model([(chain, "leather_dark"), (fang, "bone")])


def potion_parts(height, radius, liquid):
    bottle = lathe([(0, 0), (radius * 0.8, 0), (radius, height * 0.15), (radius, height * 0.5),
                    (radius * 0.35, height * 0.72), (radius * 0.3, height * 0.85)], segments=12)
    neck_top = height * 0.85
    cork = lathe([(radius * 0.32, neck_top - 0.01), (radius * 0.34, neck_top + 0.04), (0, neck_top + 0.045)],
                 segments=8)
    return [(bottle, liquid), (cork, "cork")]


def potion_model(height, radius, liquid):
    return item_model(potion_parts(height, radius, liquid))


variants({
    "heal_1": (potion_model, (0.2, 0.06, "potion_red")),
    "heal_2": (potion_model, (0.3, 0.09, "potion_red")),
    "antidote": (potion_model, (0.22, 0.065, "potion_green")),
})


@model("gold")
def gold():
    """A heap of coins."""
    rng = np.random.default_rng(5)
    parts = []
    heap = lathe([(0, 0.0), (0.17, 0.0), (0.12, 0.05), (0.0, 0.08)], segments=12)
    parts.append((heap, "gold"))
    for i in range(9):
        a, r = rng.random() * 2 * math.pi, 0.04 + rng.random() * 0.16
        tilt = rotation((X, (rng.random() - 0.5) * 0.6), (Z, (rng.random() - 0.5) * 0.6))
        coin = lathe([(0, 0), (0.035, 0), (0.035, 0.008), (0, 0.008)], segments=10, axis=tilt,
                     centre=(r * math.cos(a), 0.06 - r * 0.3 + rng.random() * 0.02, r * math.sin(a)))
        parts.append((coin, "gold"))
    return item_model(parts)


@model("arrow")
def arrow():
    shaft = tube([((0, 0, -0.38), 0.012, 0.012), ((0, 0, 0.34), 0.012, 0.012)], segments=5)
    head = lathe([(0.03, 0), (0.0, 0.08)], segments=4, axis=rotation((X, math.pi / 2)), centre=(0, 0, 0.34))
    fletch = [quad([(0, 0, -0.38), (0, 0, -0.26), (0, 0.045, -0.3), (0, 0.045, -0.4)], double=True),
              quad([(0, 0, -0.38), (0, 0, -0.26), (0.04, -0.022, -0.3), (0.04, -0.022, -0.4)], double=True),
              quad([(0, 0, -0.38), (0, 0, -0.26), (-0.04, -0.022, -0.3), (-0.04, -0.022, -0.4)], double=True)]
    return item_model([(shaft, "wood"), (head, "iron")] + [(f, "gem_red") for f in fletch])


# ---------------------------------------------------------------- wooden things (material "gimcrack")

GIM = "gimcrack"


def gim_model(parts):
    return atlas_model(parts, GIM, "gimcrack")


@model("chestBox")
def chest_box():
    """A chest 0.78 wide (x), 1.0 long (z) and 0.756 high; the lid (chestLid) hinges on its +x top edge."""
    w, l, hgt = 0.78, 1.0, 0.756
    body = box((0, hgt / 2, 0), (w, hgt, l))
    parts = [(body, "planks")]
    for z in (-0.38, 0.38):
        parts.append((box((0, hgt / 2, z), (w + 0.02, hgt + 0.005, 0.06)), "iron"))
    parts.append((box((-w / 2 - 0.01, hgt * 0.82, 0), (0.03, 0.12, 0.1)), "brass"))
    return gim_model(parts)


@model("chestLid")
def chest_lid():
    """The lid of chestBox; its origin is the hinge, the lid lies over -x."""
    w, l = 0.8, 1.02
    arch = []
    for i in range(7):
        a = math.pi * i / 6
        arch.append((-w / 2 + (w / 2) * math.cos(a), 0.16 * math.sin(a)))
    positions, uvs, faces = [], [], []
    for zi, z in enumerate((-l / 2, l / 2)):
        for i, (x, y) in enumerate(arch):
            positions.append((x, y, z))
            uvs.append((i / 6, zi))
    for i in range(6):
        a, b = i, i + 1
        c, d = a + 7, b + 7
        faces += [(a, b, c), (b, d, c)]
    positions = np.array(positions)
    faces = np.array(faces)
    top = Piece(positions, smooth_normals(positions, faces, [0] * 14), uvs, faces)
    ends = []
    for z, flip in ((-l / 2, True), (l / 2, False)):
        pts = [(x, y, z) for x, y in arch]
        centre = (-w / 2, 0.04, z)
        p = [centre] + pts
        f = [(0, i + 1, i + 2) if flip else (0, i + 2, i + 1) for i in range(6)]
        p = np.array(p)
        f = np.array(f)
        n = np.cross(p[f[0][1]] - p[0], p[f[0][2]] - p[0])
        n = n / np.linalg.norm(n)
        ends.append(Piece(p, [n] * len(p), [(0.5 + x_ / w, y_ / 0.3) for x_, y_, _ in p], f))
    bottom = quad([(0, 0, -l / 2), (0, 0, l / 2), (-w, 0, l / 2), (-w, 0, -l / 2)])
    parts = [(top, "planks"), (ends[0], "wood"), (ends[1], "wood"), (bottom, "wood_dark")]
    for z in (-0.38, 0.38):
        band = Piece(positions, top.n, uvs, faces).copy()
        band.p = np.array([(x * 1.0, y * 1.0 + 0.012, 0.0) for x, y, _ in positions])
        band.p[:, 2] = np.where(np.arange(14) < 7, z - 0.03, z + 0.03)
        parts.append((band, "iron"))
    return gim_model(parts)


@model("chest")
def chest():
    """A closed chest in one piece, for places that do not open it."""
    m = chest_box()
    lid = chest_lid()
    for piece in lid.pieces:
        piece.transform(offset=(0.39, 0.756, 0))
        m.pieces.append(piece)
    return m


def crate(size, swatch, corner):
    parts = [(box((0, size / 2, 0), (size, size, size)), swatch)]
    for sx in (-1, 1):
        for sz in (-1, 1):
            parts.append((box((sx * size / 2, size / 2, sz * size / 2), (0.07, size + 0.01, 0.07)), corner))
    for y in (0.04, size - 0.04):
        for sx in (-1, 1):
            parts.append((box((sx * size / 2, y, 0), (0.05, 0.06, size + 0.02)), corner))
            parts.append((box((0, y, sx * size / 2), (size + 0.02, 0.06, 0.05)), corner))
    return gim_model(parts)


variants({"box_m2": (crate, (1.0, "planks", "wood_dark")), "box_m3": (crate, (1.0, "wood", "iron"))})


@model("stool_konz")
def stool():
    seat = lathe([(0, 0.42), (0.2, 0.42), (0.21, 0.45), (0.2, 0.48), (0, 0.48)][::-1], segments=14)
    parts = [(seat, "wood")]
    for i in range(3):
        a = 2 * math.pi * i / 3
        foot = (0.2 * math.cos(a), 0, 0.2 * math.sin(a))
        top = (0.11 * math.cos(a), 0.43, 0.11 * math.sin(a))
        parts.append((tube([(foot, 0.025, 0.025), (top, 0.022, 0.022)], segments=6, cap_start=True), "wood_dark"))
    return gim_model(parts)


@model("stall")
def stall():
    """The trader's stall: a counter with goods under a striped awning, open toward +z."""
    parts = [(box((0, 0.45, 0.3), (2.2, 0.9, 0.6)), "planks"), (box((0, 0.92, 0.32), (2.3, 0.06, 0.7)), "wood")]
    for x in (-1.1, 1.1):
        for z in (-0.4, 0.6):
            parts.append((box((x, 1.2, z), (0.1, 2.4, 0.1)), "wood_dark"))
    awning = quad([(-1.3, 2.2, 0.95), (1.3, 2.2, 0.95), (1.3, 2.5, -0.55), (-1.3, 2.5, -0.55)], double=True)
    parts.append((awning, "awning"))
    rng = np.random.default_rng(3)
    for i in range(5):
        x = -0.85 + i * 0.42
        parts.append((box((x, 1.05, 0.3 + 0.1 * rng.random()), (0.3, 0.22, 0.3)), "cloth" if i % 2 else "straw"))
    return gim_model(parts)


@model("signpost")
def signpost():
    parts = [(tube([((0, 0, 0), 0.06, 0.06), ((0, 2.0, 0), 0.05, 0.05)], segments=6, cap_end=True), "wood_dark")]
    # Two boards pointing along +x, turned a little apart.
    for y, turn in ((1.7, 0.15), (1.4, -0.25)):
        board = box((0.45, y, 0), (0.8, 0.2, 0.04), taper=1.0)
        board.p[:, 1] = np.where(board.p[:, 0] > 0.8, y + (board.p[:, 1] - y) * 0.4, board.p[:, 1])
        parts.append((board.transform(rotation((Y, turn))), "paint_white"))
    return gim_model(parts)


@model("gate")
def gate():
    """Two posts and a beam over a way out along x, 5 units wide."""
    parts = []
    for z in (-2.6, 2.6):
        parts.append((box((0, 1.5, z), (0.35, 3.0, 0.35)), "wood_dark"))
        parts.append((box((0, 0.15, z), (0.5, 0.3, 0.5)), "stone"))
    parts.append((box((0, 3.05, 0), (0.4, 0.3, 6.0)), "wood"))
    parts.append((box((0.21, 2.6, 0), (0.05, 0.5, 1.6)), "paint_white"))
    for z in (-1.6, 1.6):
        brace = box((0, 2.7, z), (0.2, 0.2, 1.2))
        parts.append((brace, "wood_dark"))
    return gim_model(parts)


@model("well")
def well():
    wall = lathe([(0.7, 0), (0.7, 0.8), (0.75, 0.8), (0.75, 0.9), (0.55, 0.9), (0.55, 0.1)], segments=16)
    parts = [(wall, "stone")]
    for x in (-0.65, 0.65):
        parts.append((box((x, 1.2, 0), (0.1, 1.5, 0.1)), "wood_dark"))
    roof = quad([(-0.9, 1.9, 0.6), (0.9, 1.9, 0.6), (0.9, 2.2, 0), (-0.9, 2.2, 0)], double=True)
    roof2 = quad([(0.9, 1.9, -0.6), (-0.9, 1.9, -0.6), (-0.9, 2.2, 0), (0.9, 2.2, 0)], double=True)
    parts += [(roof, "planks"), (roof2, "planks"), (box((0, 1.5, 0), (1.3, 0.08, 0.08)), "wood")]
    return gim_model(parts)


@model("shrine")
def shrine():
    """The healing shrine: a stone basin on a plinth with a brass bowl."""
    base = lathe([(0.55, 0), (0.55, 0.25), (0.35, 0.3), (0.25, 0.8), (0.45, 0.9), (0.5, 1.0), (0.0, 1.0)],
                 segments=14)
    bowl = lathe([(0.0, 1.0), (0.4, 1.02), (0.44, 1.1), (0.0, 1.06)], segments=14)
    return gim_model([(base, "stone"), (bowl, "brass")])


@model("fence")
def fence():
    parts = []
    for x in (-1.9, 0, 1.9):
        parts.append((box((x, 0.55, 0), (0.12, 1.1, 0.12)), "wood_dark"))
    for y in (0.4, 0.85):
        parts.append((box((0, y, 0), (4.0, 0.1, 0.06)), "wood"))
    return gim_model(parts)


# ---------------------------------------------------------------- trees, stones, the camp fire

LEAVES = "env_blaetter"
GROUND = "env_waldland"


def crown_blobs(centre, radius, count, seed, flat=1.0):
    """A crown of overlapping leaf balls around a centre."""
    rng = np.random.default_rng(seed)
    pieces = [ellipsoid(centre, (radius * 0.8, radius * 0.7 * flat, radius * 0.8), rings=4, segments=7)]
    for i in range(count):
        a = 2 * math.pi * i / count + rng.random() * 0.5
        r = radius * (0.45 + 0.2 * rng.random())
        offset = np.array((math.cos(a) * radius * 0.5, (rng.random() - 0.3) * radius * 0.5 * flat,
                           math.sin(a) * radius * 0.5))
        pieces.append(ellipsoid(np.add(centre, offset), (r, r * 0.85 * flat, r), rings=4, segments=6))
    for p in pieces:
        p.displace(lambda q: 0.05 * radius * math.sin(q[0] * 7 + q[2] * 5) * math.cos(q[1] * 6))
    return pieces


def trunk(height, radius, branches, seed, swatch="bark"):
    rng = np.random.default_rng(seed)
    rings = [((0, -0.05, 0), radius * 1.5, radius * 1.5), ((0, 0.3, 0), radius * 1.05, radius * 1.05),
             ((0, height * 0.5, 0), radius * 0.85, radius * 0.85), ((0.05, height, 0.02), radius * 0.6, radius * 0.6)]
    pieces = [(tube(rings, segments=5, side=X), swatch)]
    for i in range(branches):
        a = 2 * math.pi * i / branches + rng.random()
        y = height * (0.6 + 0.3 * rng.random())
        end = (math.cos(a) * height * 0.3, y + height * 0.25, math.sin(a) * height * 0.3)
        pieces.append((tube([((0, y - 0.1, 0), radius * 0.45, radius * 0.45), (end, radius * 0.2, radius * 0.2)],
                            segments=4, cap_end=True), swatch))
    return pieces


def tree_model(crowns, trunk_parts, leaves="leaves"):
    """Leaves first (sub-entity 0, "env_blaetter"), then the trunk (sub-entity 1, "env_waldland")."""
    m = Model()
    for piece in crowns:
        m.add(piece, LEAVES, "blaetter", leaves)
    for piece, swatch in trunk_parts:
        m.add(piece, GROUND, "waldland", swatch)
    return m


def fir_cones(tiers, shrink, height, segments):
    """Stacked cones of needles: (base height, radius) per tier."""
    cones = []
    for y, r in tiers:
        cone = lathe([(0, y), (r, y), (r * shrink, y + 0.08), (0.0, y + height)], segments=segments)
        cone.displace(lambda q: 0.055 * math.sin(math.atan2(q[0], q[2]) * 5 + q[1] * 3))
        cones.append(cone)
    return cones


def broadleaf(crown_height, radius, blobs, flat, trunk_height, trunk_radius, branches, seed, leaves, bark="bark"):
    """A tree of leaf balls on a branching trunk."""
    crowns = crown_blobs((0, crown_height, 0), radius, blobs, seed, flat=flat)
    return tree_model(crowns, trunk(trunk_height, trunk_radius, branches, seed + 1, bark), leaves)


def fir(tiers, shrink, height, segments, trunk_height, trunk_radius, seed):
    return tree_model(fir_cones(tiers, shrink, height, segments), trunk(trunk_height, trunk_radius, 0, seed), "needles")


variants({
    # The start menu's trees: a slender birch, a fir and a broad oak.
    "tree2": (broadleaf, (3.1, 0.9, 5, 1.3, 3.2, 0.1, 3, 21, "leaves_light", "bark_birch")),
    "tree3": (fir, (((0.8, 1.15), (1.6, 0.95), (2.35, 0.72), (3.05, 0.48)), 0.92, 1.05, 10, 1.2, 0.11, 31)),
    "tree4": (broadleaf, (2.75, 1.3, 6, 0.8, 2.4, 0.16, 4, 41, "leaves")),
    # The game's trees: their crowns stay within 1.25 units of the trunk and below 3.6.
    "tree": (broadleaf, (2.85, 1.05, 3, 0.75, 2.5, 0.14, 2, 51, "leaves")),
    "tree_young": (broadleaf, (2.6, 0.75, 3, 0.9, 2.3, 0.09, 1, 61, "leaves_light")),
    "tree_pine": (fir, (((1.0, 0.95), (1.75, 0.78), (2.45, 0.58), (3.05, 0.38)), 0.9, 0.95, 9, 1.3, 0.1, 71)),
})


@model("bush")
def bush():
    crowns = crown_blobs((0, 0.45, 0), 0.6, 3, 81, flat=0.8)
    m = Model()
    for piece in crowns:
        m.add(piece, LEAVES, "blaetter", "leaves_dark")
    return m


def rock(radius, seed, squash=0.7, segments=9):
    rng = np.random.default_rng(seed)
    freq = rng.random(3) * 3 + 2
    piece = ellipsoid((0, radius * squash * 0.55, 0), (radius, radius * squash, radius * (0.8 + 0.3 * rng.random())),
                      rings=6, segments=segments)
    piece.displace(lambda q: radius * 0.18 * (math.sin(q[0] * freq[0] / radius) * math.cos(q[2] * freq[1] / radius)
                                              + 0.5 * math.sin(q[1] * freq[2] / radius)))
    piece.p[:, 1] = np.maximum(piece.p[:, 1], -0.02)
    return piece


def rock_model(rocks, swatch="stone"):
    m = Model()
    for piece in rocks:
        m.add(piece, GROUND, "waldland", swatch)
    return m


@model("stone2")
def stone2():
    return rock_model([rock(0.35, 1)])


@model("stone_l1")
def stone_large():
    return rock_model([rock(0.9, 2, squash=0.5, segments=12)], "stone_moss")


@model("stones1")
def stones1():
    return rock_model([rock(0.3, 3).transform(offset=(-0.3, 0, 0.1)), rock(0.22, 4).transform(offset=(0.25, 0, -0.1)),
                       rock(0.15, 5).transform(offset=(0.1, 0, 0.35))])


@model("stones2")
def stones2():
    return rock_model([rock(0.5, 6).transform(offset=(0, 0, 0)), rock(0.28, 7).transform(offset=(0.55, 0, 0.3))],
                      "stone_moss")


@model("stones3")
def stones3():
    return rock_model([rock(0.2, 8).transform(offset=(-0.2, 0, 0)), rock(0.16, 9).transform(offset=(0.2, 0, 0.1)),
                       rock(0.12, 10).transform(offset=(0.0, 0, -0.25)), rock(0.1, 11).transform(offset=(0.3, 0, -0.2))])


@model("rock")
def rock_game():
    return rock_model([rock(0.55, 12), rock(0.3, 13).transform(offset=(0.5, 0, 0.25))])


@model("campFire")
def camp_fire():
    """Stones in a ring around ash and crossed logs; the flames are a particle system."""
    m = Model()
    for i in range(9):
        a = 2 * math.pi * i / 9
        m.add(rock(0.13, 20 + i).transform(offset=(0.5 * math.cos(a), 0, 0.5 * math.sin(a))), GROUND, "waldland",
              "stone")
    m.add(disc((0, 0.02, 0), 0.42, segments=14), GROUND, "waldland", "ash")
    for i in range(4):
        a = math.pi * i / 4
        log = tube([((0.32 * math.cos(a), 0.05, 0.32 * math.sin(a)), 0.05, 0.05),
                    ((-0.05 * math.cos(a), 0.2, -0.05 * math.sin(a)), 0.045, 0.045)], segments=6)
        m.add(log, GROUND, "waldland", "bark")
    return m


@model("vase2")
def vase():
    profile = [(0, 0), (0.12, 0), (0.2, 0.12), (0.22, 0.28), (0.14, 0.48), (0.09, 0.55), (0.12, 0.62), (0.1, 0.63),
               (0.07, 0.56)]
    m = Model()
    m.add(lathe(profile, segments=14), "env_konzil", "konzil", "clay")
    band = lathe([(0.205, 0.2), (0.222, 0.26), (0.2, 0.32)], segments=14)
    m.add(band, "env_konzil", "konzil", "glaze")
    return m


# ---------------------------------------------------------------- the goblins' dog (material "Monster_Aisen")

@model("gobDog")
def gob_dog():
    """A lean dog lying with its head up, facing +z."""
    m = Model()
    M, A = "Monster_Aisen", "aisen"
    m.add(ellipsoid((0, 0.3, -0.05), (0.22, 0.2, 0.5), rings=7, segments=12), M, A, "fur")
    m.add(ellipsoid((0, 0.42, 0.38), (0.17, 0.19, 0.2), rings=6, segments=10), M, A, "fur")
    head_c = np.array((0, 0.6, 0.55))
    m.add(ellipsoid(head_c, (0.14, 0.13, 0.17), rings=6, segments=10), M, A, "fur")
    snout = lathe([(0.08, 0), (0.06, 0.1), (0.03, 0.18), (0.0, 0.19)], segments=8, axis=rotation((X, math.pi / 2)),
                  centre=head_c + (0, -0.03, 0.12))
    m.add(snout, M, A, "fur_dark")
    for sign in (-1, 1):
        ear = lathe([(0.05, 0), (0.0, 0.12)], segments=5, axis=rotation((Z, -sign * 0.4)),
                    centre=head_c + (sign * 0.08, 0.09, -0.03))
        m.add(ear, M, A, "fur_dark")
        m.add(ellipsoid(head_c + (sign * 0.065, 0.04, 0.13), (0.02, 0.02, 0.015), rings=3, segments=6), M, A, "eye")
        for z in (0.3, -0.35):
            leg = tube([((sign * 0.15, 0.3, z), 0.06, 0.06), ((sign * 0.18, 0.05, z + 0.25), 0.045, 0.045)],
                       segments=6)
            m.add(leg, M, A, "fur")
            m.add(ellipsoid((sign * 0.18, 0.04, z + 0.32), (0.05, 0.04, 0.08), rings=3, segments=6), M, A, "fur_dark")
    tail = tube([((0, 0.35, -0.5), 0.04, 0.04), ((0.15, 0.2, -0.8), 0.03, 0.03), ((0.35, 0.08, -0.95), 0.015, 0.015)],
                segments=6, cap_end=True)
    m.add(tail, M, A, "fur_dark")
    return m


# ---------------------------------------------------------------- marks on the ground

@model("litter")
def litter():
    """Fallen leaves under a tree, with a ragged edge; drawn just above the ground."""
    m = Model()
    patch = disc((0, 0.03, 0), 1.0, segments=15)
    rng = np.random.default_rng(9)
    ragged = np.concatenate(([1.0], 0.78 + 0.22 * rng.random(16)))
    ragged[-1] = ragged[1]
    patch.p[:, [0, 2]] *= ragged[:, None]
    patch.uv = 0.5 + (patch.uv - 0.5) * ragged[:, None]
    m.add(patch, "Velmora/Litter")
    return m


@model("exit_glow")
def exit_glow():
    m = Model()
    m.add(disc((0, 0.03, 0), 1.0, segments=16), "Velmora/ExitGlow")
    return m


@model("waypoint")
def waypoint():
    """A round stone platform with a standing stone whose crystal glows."""
    m = Model()
    floor = lathe([(0.0, 0.12), (1.9, 0.12), (2.0, 0.06), (2.0, 0.0)][::-1], segments=20)
    m.add(floor, GIM, "gimcrack", "stone")
    for i in range(8):
        a = 2 * math.pi * i / 8
        m.add(box((1.7 * math.cos(a), 0.14, 1.7 * math.sin(a)), (0.25, 0.06, 0.25)), GIM, "gimcrack", "brass")
    pillar = lathe([(0.35, 0.1), (0.3, 0.5), (0.22, 1.6), (0.28, 1.7), (0.0, 1.75)], segments=8)
    m.add(pillar, GIM, "gimcrack", "stone")
    crystal = lathe([(0.0, 1.75), (0.18, 2.05), (0.0, 2.5)], segments=6)
    m.add(crystal, "Velmora/Crystal")
    return m


@model("dummy_r")
def dummy():
    """Stands in for every model that cannot be made."""
    m = Model()
    m.add(box((0, 0.5, 0), (0.6, 1.0, 0.6)), "Velmora/Dummy")
    return m


def write(out, name, text):
    with open(os.path.join(out, name), "w") as f:
        f.write(text)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make in sorted(SKELETONS.items()):
        write(out, name + ".skeleton.xml", make().xml())
    for name, make in sorted(MODELS.items()):
        write(out, name + ".mesh.xml", make().xml())
    return 0


if __name__ == "__main__":
    sys.exit(main())
