// Axis-aligned rectangle given by its corner (x, y), width and height.
#pragma once

// Stores a corner and a size, so the max edges are computed on request: x = 2 with width 3 gives
// GetXMax() 5, and an integer rectangle contains columns 2 to 4.
template<class T>
struct RectT
{
    T x, y, width, height;

    RectT() : x(0), y(0), width(0), height(0) {}
    RectT(T inX, T inY, T inWidth, T inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}

    void Set(T inX, T inY, T inWidth, T inHeight) { x = inX; y = inY; width = inWidth; height = inHeight; }
    void Reset() { x = y = width = height = 0; }
    T GetXMin() const { return x; }
    T GetYMin() const { return y; }
    T GetXMax() const { return x + width; }
    T GetYMax() const { return y + height; }
    T GetWidth() const { return width; }
    T GetHeight() const { return height; }
    // Negative sizes count as empty too; they are not flipped.
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    // Min edges inclusive, max edges exclusive.
    bool Contains(T px, T py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    // Exact comparison, also for floats, so two empty rectangles with different corners are
    // unequal.
    bool operator==(const RectT& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
    bool operator!=(const RectT& r) const { return !(*this == r); }
};

typedef RectT<float> Rectf;
typedef RectT<int> RectInt;
