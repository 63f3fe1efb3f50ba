// The settings managers of a "mainData" file as text: the scenes of the build
// settings, the quality levels, the screen fields of the player settings and the
// input axes, each read through the player's own reader.
#pragma once

#include <string>

class BuildSettings;
class QualitySettings;
class PlayerSettings;
class InputManager;

std::string DescribeBuildSettings(const BuildSettings& settings);
std::string DescribeQualitySettings(const QualitySettings& settings);
std::string DescribePlayerSettings(const PlayerSettings& settings);
std::string DescribeInputManager(const InputManager& input);

// Opens the file, reads each object of the four classes into a new manager
// (build settings are awoken, so their scene file names show; the others are
// shown as stored), describes it and destroys it. False, with the reason in
// error, when the file cannot be opened; the classes must be registered.
bool DescribeGlobalManagersInFile(const std::string& path, std::string& text, std::string& error);
