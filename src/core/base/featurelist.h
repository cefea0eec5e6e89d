#ifndef VELMORA_FEATURELIST_H
#define VELMORA_FEATURELIST_H

#include <string>
#include <vector>

/// Names what this platform build supports. The application makes one during
/// start-up; its constructor registers it as the instance.
class FeatureList
{
public:
    FeatureList();
    ~FeatureList();
    FeatureList(const FeatureList&) = delete;
    FeatureList& operator=(const FeatureList&) = delete;

    /// The registered instance, or null when none exists.
    static FeatureList* getInstance() { return s_instance; }

    bool hasFeature(const std::string& name) const;

private:
    std::vector<std::string> m_features;
    static FeatureList* s_instance;
};

#endif
