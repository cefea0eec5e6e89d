/*
 * Checks that a FeatureList registers itself as the single instance while it lives, answers only
 * whole feature names, and clears the instance when it goes out of scope.
 */
#include "featurelist.h"

#include <gtest/gtest.h>

TEST(FeatureListTest, RegistersItselfAndNamesItsFeatures)
{
    ASSERT_EQ(nullptr, FeatureList::getInstance());
    {
        FeatureList features;
        ASSERT_EQ(&features, FeatureList::getInstance());
        EXPECT_TRUE(features.hasFeature("allows-preload"));
        EXPECT_TRUE(features.hasFeature("non-exclusive-fullscreen"));
        EXPECT_FALSE(features.hasFeature("allows"));
        EXPECT_FALSE(features.hasFeature(""));
    }
    EXPECT_EQ(nullptr, FeatureList::getInstance());
}
