// Item: the tooltip text, coloured lines for the item windows.

#include "item.h"

#include "gettext.h"

#include <set>
#include <sstream>

namespace
{
const char* const RED_COLOUR = "[colour='FFFF0000']";

std::string tr(const char* text)
{
    // Every tooltip text is translated in the "menu" domain.
    return Gettext::translate(text, "menu");
}

std::string rarityColour(int rarity)
{
    // Normal rarity and any unlisted value get the base colour.
    switch (rarity)
    {
        case ITEM_MAGICAL:
            return "[colour='FF00A000']";
        case ITEM_RARE:
            return "[colour='FF2573D9']";
        case ITEM_UNIQUE:
            return "[colour='FFFF0000']";
        case 5:
            return "[colour='FFC05600']";
        default:
            return TOOLTIP_BASE_COLOUR;
    }
}

template <typename T> std::string text(T value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

/// The names of the registered player classes that carry one of the requirement's tokens.
std::set<std::string> requiredClasses(const std::string& requirement)
{
    // Splits on both ',' and '|'. Empty pieces become an empty token, so "a,,b" yields {"", "a",
    // "b"}.
    std::set<std::string> tokens;
    std::string token;
    for (char c : requirement)
    {
        if (c == ',' || c == '|')
        {
            tokens.insert(token);
            token.clear();
        }
        else
            token += c;
    }
    tokens.insert(token);

    std::set<std::string> names;
    const ItemWorldLink& link = Item::getWorldLink();
    // Without the link no class matches, and the class line then shows only its label.
    if (link.playerClasses == nullptr)
        return names;
    for (const PlayerClassTags& pc : link.playerClasses())
    {
        for (const std::string& tag : pc.m_tags)
        {
            // Names go into a set, so a class whose tags match several tokens is listed once, and
            // names come out in sorted order.
            if (tokens.count(tag) != 0)
                names.insert(pc.m_name);
        }
    }
    return names;
}

void splitLines(const std::string& text, std::vector<std::string>& lines)
{
    // Each piece keeps its '\n' and the last piece gets one appended. Example: "a\nb" gives "a\n"
    // and "b\n", while "a\n" gives "a\n" and a lone "\n".
    size_t start = 0;
    size_t nl;
    while ((nl = text.find('\n', start)) != std::string::npos)
    {
        lines.push_back(text.substr(start, nl - start + 1));
        start = nl + 1;
    }
    lines.push_back(text.substr(start) + "\n");
}
} // namespace

std::vector<std::string> Item::getDescription(float priceFactor, const ItemRequirementsMet& req) const
{
    std::vector<std::string> lines;
    const std::string rc = rarityColour(m_rarity);

    // The name is in the rarity colour, which is reset so the following lines start in the base
    // colour.
    lines.push_back(rc + getString() + TOOLTIP_BASE_COLOUR + "\n");
    lines.push_back(tr("Value") + ": " + text(m_price) + "\n");
    // A factor of 0 or 1 shows no selling line. Any other factor shows the bounded product, raised
    // to at least 1.
    if (priceFactor != 0.0f && priceFactor != 1.0f)
    {
        int selling = boundPrice(static_cast<double>(priceFactor) * m_price);
        if (selling < 1)
            selling = 1;
        lines.push_back(tr("Selling Value") + ": " + text(selling) + "\n");
    }

    if (m_levelRequirement > 0)
    {
        std::string line = tr("Required level") + ": " + text(static_cast<int>(m_levelRequirement));
        // The level line turns red only when the level requirement is not met.
        lines.push_back(req.m_level ? line + "\n" : RED_COLOUR + line + TOOLTIP_BASE_COLOUR + "\n");
    }

    // Neither of these two values shows a class line.
    if (m_charRequirement != "15" && m_charRequirement != "all")
    {
        if (!req.m_class)
            lines.push_back(std::string(RED_COLOUR) + "\n");
        std::string line = tr("Required class") + ": ";
        bool first = true;
        for (const std::string& name : requiredClasses(m_charRequirement))
        {
            if (!first)
                line += ", ";
            line += tr(name.c_str());
            first = false;
        }
        lines.push_back(line + TOOLTIP_BASE_COLOUR + "\n");
    }

    if (m_useupEffect)
    {
        const DynAttributesMod& u = *m_useupEffect;
        if (u.m_dhealth > 0)
            lines.push_back(tr("Heals ") + text(static_cast<int>(u.m_dhealth)) + tr(" hitpoints") + "\n");
        for (int i = 0; i < NR_STATUS_EFFECTS; ++i)
        {
            if (u.m_dimmunityTime[i] <= 0)
                continue;
            lines.push_back(tr("Heals ") + Damage::getStatusName(i) + "\n");
            // Only times of 1000 or more add the immunity line, scaled by 0.001. Example: 2500
            // shows "2s".
            if (u.m_dimmunityTime[i] >= 1000)
            {
                lines.push_back(", " + tr("immune for ") + text(static_cast<int>(u.m_dimmunityTime[i] * 0.001f)) + "s" +
                                "\n");
            }
        }
    }

    if (m_weaponAttribute)
    {
        const WeaponAttribute& w = *m_weaponAttribute;
        if (w.m_twoHanded)
            lines.push_back(tr("Two-handed weapon") + "\n");
        // The range line appears only for weapons; the two-handed line appears for any item with a
        // weapon part.
        if (m_type == ITEM_WEAPON)
            lines.push_back(tr("Range") + ": " + text(w.m_attackRange) + "\n");
        std::string damage = w.m_damage.getDamageString(Damage::TEXT_ITEM, rc, &m_magicMods);
        if (!damage.empty())
        {
            if (m_type == ITEM_WEAPON)
                lines.push_back(tr("Damage") + ":" + "\n");
            // The damage text may hold several lines, and each one becomes its own entry.
            splitLines(damage, lines);
        }
    }

    if (m_equipEffect)
    {
        const BaseAttributesMod& e = *m_equipEffect;
        // The bit numbers are the modifier kinds from applyMagicMod. A value that a modifier
        // raised is shown in the rarity colour.
        auto add = [&](int bit, const std::string& line)
        {
            if (m_magicMods.test(bit))
                lines.push_back(rc + line + TOOLTIP_BASE_COLOUR + "\n");
            else
                lines.push_back(line + "\n");
        };
        if (e.m_darmor > 0)
            add(1, tr("Armor") + ": " + text(e.m_darmor));
        if (e.m_dblock > 0)
            add(2, tr("Block") + ": " + text(e.m_dblock));
        if (e.m_dmaxHealth > 0)
            add(0, "+" + text(static_cast<int>(e.m_dmaxHealth)) + " " + tr("max hitpoints"));
        if (e.m_dstrength > 0)
            add(3, "+" + text(e.m_dstrength) + " " + tr("Strength"));
        if (e.m_ddexterity > 0)
            add(4, "+" + text(e.m_ddexterity) + " " + tr("Dexterity"));
        if (e.m_dmagicPower > 0)
            add(5, "+" + text(e.m_dmagicPower) + " " + tr("Magic Power"));
        if (e.m_dwillpower > 0)
            add(6, "+" + text(e.m_dwillpower) + " " + tr("Willpower"));
        // Maps each damage-type index to the modifier kind whose bit colours that resistance line.
        const int resistanceBits[NR_DAMAGE_TYPES] = {7, 10, 9, 8};
        for (int i = 0; i < NR_DAMAGE_TYPES; ++i)
        {
            if (e.m_dresistances[i] > 0)
                add(resistanceBits[i], "+" + text(e.m_dresistances[i]) + " " + Damage::getResistanceName(i));
        }
        for (int i = 0; i < NR_DAMAGE_TYPES; ++i)
        {
            // Resistance caps are always shown in the rarity colour, without any bit check.
            if (e.m_dresistancesCap[i] > 0)
            {
                lines.push_back(rc + "+" + text(e.m_dresistancesCap[i]) + tr(" max. ") + Damage::getResistanceName(i) +
                                TOOLTIP_BASE_COLOUR + "\n");
            }
        }
    }
    // Every entry ends with "\n".
    return lines;
}
