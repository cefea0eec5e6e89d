#ifndef VELMORA_EMOTIONSET_H
#define VELMORA_EMOTIONSET_H

#include <map>
#include <string>

/// The portrait images of one kind of speaker, by emotion.
struct EmotionSet
{
    /// The image of the emotion, else the default image.
    const std::string& getImage(const std::string& emotion) const;

    std::string m_name;
    std::string m_defaultImage;
    std::map<std::string, std::string> m_emotionImages;
};

#endif
