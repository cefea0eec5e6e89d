#ifndef VELMORA_TEST_SCREENSHOT_H
#define VELMORA_TEST_SCREENSHOT_H

#include <Ogre.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

/// Reads a PNG file; an empty picture when there is no such file.
inline Ogre::Image loadPng(const std::string& path)
{
    Ogre::Image image;
    std::ifstream file(path, std::ios::binary);
    if (!file.good())
        return image;
    Ogre::DataStreamPtr stream(new Ogre::FileStreamDataStream(&file, false));
    image.load(stream, "png");
    return image;
}

/// Saves the X screen's picture as a PNG file and reads it back.
inline Ogre::Image takeScreenshot(const std::string& path)
{
    EXPECT_EQ(std::system(("xwd -root -silent | /usr/bin/convert xwd:- " + path).c_str()), 0);
    std::printf("screenshot: %s\n", path.c_str());
    return loadPng(path);
}

#endif
