#ifndef VELMORA_OBJECTFACTORY_H
#define VELMORA_OBJECTFACTORY_H

#include "translatablestring.h"

#include <string>

/// Registries of the object data read from the data files and creation of
/// objects by type. So far only the display name of a subtype.
class ObjectFactory
{
public:
    /// The default name of every game object: the subtype itself, untranslated,
    /// until monster types are registered with names of their own.
    static TranslatableString getObjectName(const std::string& subtype);
};

#endif
