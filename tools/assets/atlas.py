"""Texture atlases shared by the model and texture generators.

A model's material shows one atlas; each part of a model maps its texture
coordinates into one swatch of it. texturegen.py paints every swatch with the
painter named here, meshgen.py looks the swatch rectangles up.

A swatch: name -> (x, y, width, height, painter, arguments), in pixels.
"""

# Painters (texturegen.py): cloth, skin, face, hair, leather, metal, gold, wood,
# planks, bark, stone, foliage, fur, glass, ceramic, ash, logend, flat, stripes, eye.
ATLASES = {
    # Every humanoid: heroes, the trader. Material "Velmora/Figure".
    "figures": (512, {
        "face": (0, 0, 128, 128, "face", ((214, 168, 130), (60, 40, 30))),
        "skin": (128, 0, 64, 64, "skin", ((214, 168, 130),)),
        "hair_brown": (192, 0, 64, 64, "hair", ((92, 58, 30),)),
        "hair_blond": (256, 0, 64, 64, "hair", ((206, 164, 86),)),
        "hair_black": (320, 0, 64, 64, "hair", ((40, 32, 28),)),
        "hair_grey": (384, 0, 64, 64, "hair", ((150, 146, 140),)),
        "metal": (448, 0, 64, 64, "metal", ((170, 174, 186),)),
        "face_dark": (0, 128, 128, 128, "face", ((170, 122, 88), (40, 28, 20))),
        "skin_dark": (128, 64, 64, 64, "skin", ((170, 122, 88),)),
        "leather": (192, 64, 64, 64, "leather", ((112, 72, 38),)),
        "leather_dark": (256, 64, 64, 64, "leather", ((70, 44, 26),)),
        "gold": (320, 64, 64, 64, "gold", ((222, 178, 60),)),
        "cloth_white": (384, 64, 64, 64, "cloth", ((216, 208, 188),)),
        "cloth_grey": (448, 64, 64, 64, "cloth", ((104, 104, 112),)),
        "tunic_blue": (128, 128, 128, 128, "cloth", ((46, 84, 176),)),
        "tunic_green": (256, 128, 128, 128, "cloth", ((58, 120, 52),)),
        "robe_red": (384, 128, 128, 128, "cloth", ((150, 38, 34),)),
        "trousers_brown": (0, 256, 128, 128, "cloth", ((98, 74, 50),)),
        "trousers_grey": (128, 256, 128, 128, "cloth", ((84, 86, 96),)),
        "cloak_brown": (256, 256, 128, 128, "cloth", ((120, 86, 48),)),
        "tunic_purple": (384, 256, 128, 128, "cloth", ((110, 56, 140),)),
        "eye": (0, 384, 64, 64, "flat", ((30, 24, 20),)),
        "chain": (64, 384, 64, 64, "chain", ((150, 152, 162),)),
        "cloth_yellow": (128, 384, 64, 64, "cloth", ((214, 170, 52),)),
    }),
    # Goblins. Material "Velmora/Goblin".
    "goblin": (256, {
        "face": (0, 0, 128, 128, "face", ((104, 150, 62), (200, 40, 20), True)),
        "skin": (128, 0, 64, 64, "skin", ((104, 150, 62),)),
        "rags": (192, 0, 64, 64, "cloth", ((110, 84, 56),)),
        "leather": (128, 64, 64, 64, "leather", ((84, 56, 32),)),
        "metal": (192, 64, 64, 64, "metal", ((120, 118, 112),)),
        "bone": (0, 128, 64, 64, "skin", ((222, 214, 184),)),
        "red": (64, 128, 64, 64, "cloth", ((150, 30, 24),)),
        "eye": (128, 128, 64, 64, "flat", ((240, 200, 40),)),
        "skin_dark": (192, 128, 64, 64, "skin", ((74, 112, 46),)),
        "hair": (0, 192, 64, 64, "hair", ((40, 36, 30),)),
    }),
    # Items lying about and in hand; also the start menu's "Item".
    "items": (256, {
        "steel": (0, 0, 64, 64, "metal", ((196, 200, 212),)),
        "iron": (64, 0, 64, 64, "metal", ((110, 112, 120),)),
        "gold": (128, 0, 64, 64, "gold", ((230, 186, 58),)),
        "wood": (192, 0, 64, 64, "wood", ((132, 88, 46),)),
        "leather": (0, 64, 64, 64, "leather", ((116, 74, 40),)),
        "leather_dark": (64, 64, 64, 64, "leather", ((72, 46, 26),)),
        "potion_red": (128, 64, 64, 64, "glass", ((210, 30, 40),)),
        "potion_blue": (192, 64, 64, 64, "glass", ((50, 90, 220),)),
        "potion_green": (0, 128, 64, 64, "glass", ((60, 190, 70),)),
        "cork": (64, 128, 64, 64, "wood", ((176, 138, 92),)),
        "gem_red": (128, 128, 64, 64, "glass", ((230, 40, 60),)),
        "gem_blue": (192, 128, 64, 64, "glass", ((70, 140, 255),)),
        "string": (0, 192, 64, 64, "flat", ((230, 226, 200),)),
        "paint_blue": (64, 192, 64, 64, "cloth", ((46, 70, 150),)),
        "bone": (128, 192, 64, 64, "skin", ((226, 218, 190),)),
        "copper": (192, 192, 64, 64, "gold", ((196, 112, 60),)),
    }),
    # Wooden things: chests, boxes, stools, the stall, posts, signs. Material "gimcrack".
    "gimcrack": (256, {
        "planks": (0, 0, 128, 128, "planks", ((146, 100, 56),)),
        "wood": (128, 0, 64, 64, "wood", ((128, 86, 46),)),
        "wood_dark": (192, 0, 64, 64, "wood", ((86, 58, 34),)),
        "iron": (128, 64, 64, 64, "metal", ((84, 86, 92),)),
        "brass": (192, 64, 64, 64, "gold", ((190, 150, 60),)),
        "awning": (0, 128, 128, 128, "stripes", ((196, 52, 40), (232, 220, 190))),
        "cloth": (128, 128, 64, 64, "cloth", ((170, 150, 110),)),
        "straw": (192, 128, 64, 64, "hair", ((200, 170, 90),)),
        "paint_white": (128, 192, 64, 64, "cloth", ((226, 220, 200),)),
        "stone": (192, 192, 64, 64, "stone", ((130, 128, 122),)),
    }),
    # Trunks, stones, the camp fire. Material "env_waldland".
    "waldland": (256, {
        "bark": (0, 0, 128, 128, "bark", ((92, 66, 44),)),
        "stone": (128, 0, 128, 128, "stone", ((132, 130, 124),)),
        "stone_moss": (0, 128, 128, 128, "stone", ((112, 124, 92),)),
        "ash": (128, 128, 64, 64, "ash", ((50, 46, 42),)),
        "logend": (192, 128, 64, 64, "logend", ((176, 136, 88),)),
        "bark_birch": (128, 192, 64, 64, "bark", ((200, 196, 186),)),
        "glow": (192, 192, 64, 64, "flat", ((255, 150, 40),)),
    }),
    # Leaves of crowns and bushes. Material "env_blaetter".
    "blaetter": (256, {
        "leaves": (0, 0, 128, 128, "foliage", ((56, 112, 40),)),
        "leaves_dark": (128, 0, 128, 128, "foliage", ((34, 82, 38),)),
        "leaves_light": (0, 128, 128, 128, "foliage", ((98, 140, 48),)),
        "needles": (128, 128, 128, 128, "foliage", ((30, 70, 46),)),
    }),
    # The goblins' dog. Material "Monster_Aisen".
    "aisen": (128, {
        "fur": (0, 0, 64, 64, "fur", ((96, 88, 78),)),
        "fur_dark": (64, 0, 64, 64, "fur", ((58, 52, 46),)),
        "eye": (0, 64, 64, 64, "flat", ((230, 170, 40),)),
        "teeth": (64, 64, 64, 64, "skin", ((230, 222, 200),)),
    }),
    # Pottery. Material "env_konzil".
    "konzil": (128, {
        "clay": (0, 0, 64, 64, "ceramic", ((176, 96, 56),)),
        "glaze": (64, 0, 64, 64, "ceramic", ((60, 110, 150),)),
        "clay_dark": (0, 64, 64, 64, "ceramic", ((112, 60, 36),)),
        "paint": (64, 64, 64, 64, "flat", ((236, 220, 180),)),
    }),
}


def swatch(atlas, name):
    """The swatch as texture coordinates (u0, v0, u1, v1), half a texel inside its edges."""
    size, cells = ATLASES[atlas]
    x, y, w, h = cells[name][:4]
    pad = 1.5
    return ((x + pad) / size, (y + pad) / size, (x + w - pad) / size, (y + h - pad) / size)
