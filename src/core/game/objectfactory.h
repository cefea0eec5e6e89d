#ifndef VELMORA_OBJECTFACTORY_H
#define VELMORA_OBJECTFACTORY_H

#include "emotionset.h"
#include "translatablestring.h"

#include <map>
#include <memory>
#include <string>

/// Registries of the object data read from the data files and creation of
/// objects by type. So far the display name of a subtype and the emotion sets.
class ObjectFactory
{
public:
    /// The default name of every game object: the subtype itself, untranslated,
    /// until monster types are registered with names of their own.
    static TranslatableString getObjectName(const std::string& subtype);

    /// Takes over the set; a name already registered is refused with an Error (the set is deleted).
    static bool registerEmotionSet(EmotionSet* set);
    /// The registered set of that name, or null.
    static const EmotionSet* getEmotionSet(const std::string& name);
    static void clearEmotionSets();

private:
    static std::map<std::string, std::unique_ptr<EmotionSet>> s_emotionSets;
};

#endif
