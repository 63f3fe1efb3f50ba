// The small enumerations text requests carry; the same values travel through
// scripts and stored components.
#pragma once

enum TextAnchor : int
{
    kUpperLeft = 0,
    kUpperCenter = 1,
    kUpperRight = 2,
    kMiddleLeft = 3,
    kMiddleCenter = 4,
    kMiddleRight = 5,
    kLowerLeft = 6,
    kLowerCenter = 7,
    kLowerRight = 8,
    // Matches a cached text of any anchor and alignment.
    kDontCare = 9
};

enum TextAlignment : int
{
    kLeft = 0,
    kCenter = 1,
    kRight = 2,
    // Follows the anchor's column.
    kAuto = 3
};

enum FontStyle : int
{
    kStyleDefault = 0,
    kStyleBold = 1,
    kStyleItalic = 2,
    kStyleBoldAndItalic = 3
};
