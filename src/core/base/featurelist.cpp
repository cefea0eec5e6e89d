/*
 * Holds a fixed list of two feature names and searches it linearly. The most recently constructed
 * object becomes the shared instance.
 */
#include "featurelist.h"

#include <algorithm>

FeatureList* FeatureList::s_instance = nullptr;

FeatureList::FeatureList() : m_features{"non-exclusive-fullscreen", "allows-preload"}
{
    s_instance = this;
}

FeatureList::~FeatureList()
{
    // Destroying an older object leaves a newer registration in place.
    if (s_instance == this)
        s_instance = nullptr;
}

bool FeatureList::hasFeature(const std::string& name) const
{
    return std::find(m_features.begin(), m_features.end(), name) != m_features.end();
}
