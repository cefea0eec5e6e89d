/*
 * Looks up a portrait by emotion, falling back to the default image.
 */
#include "emotionset.h"

const std::string& EmotionSet::getImage(const std::string& emotion) const
{
    auto it = m_emotionImages.find(emotion);
    return it != m_emotionImages.end() ? it->second : m_defaultImage;
}
