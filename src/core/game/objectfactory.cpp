#include "objectfactory.h"

TranslatableString ObjectFactory::getObjectName(const std::string& subtype)
{
    return TranslatableString(subtype, "");
}
