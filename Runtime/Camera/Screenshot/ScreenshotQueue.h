// Screenshots that scripts ask for: queued at the call, taken from the back
// buffer at the end of the frame's rendering and written as PNG.
//
// A script names the file, so the name decides where the player writes: only
// files below the game's persistent-data folder or the current folder are
// accepted, after resolving "..", and symbolic links, so neither can lead out.
// Queued and captured on the main thread into an image; the PNG is encoded and
// written by a writer thread running one job over that image, so the frame
// does not wait for it.
#pragma once

#include <cstdint>
#include <functional>
#include <cstdio>
#include <string>

#include "Runtime/Textures/Image/ImageReference.h"

class PlayerGfxDevice;

struct QueuedScreenshot
{
    std::string path;   // absolute
    int superSize = 0;  // 0..16
};

// Stores the request (the last one of a frame wins). False, with a logged
// error, when the file would lie outside both allowed folders.
bool QueueScreenshot(const std::string& fileName, int superSize);
// The pending request, or null.
const QueuedScreenshot* GetQueuedScreenshot();
bool IsScreenshotQueued();
void ClearQueuedScreenshot();

// The absolute path the name stands for when it lies below one of the allowed
// folders (with its folder's links resolved); empty when it does not.
std::string ResolveScreenshotPath(const std::string& fileName);

// Reads a width x height rectangle of the back buffer as 8-bit RGBA, bottom row first.
typedef std::function<bool(int width, int height, uint8_t* rgba)> ScreenshotReader;
// Takes the pending request, if any: reads the screen through the reader,
// checks the name again (the folders may have changed since the call), opens
// the file and hands the pixels to the writer thread, after the previous shot
// is finished. False, logged, when no file was started; an encoding failure is
// logged by the writer.
bool WriteQueuedScreenshot(int width, int height, const ScreenshotReader& reader);
// The end of a frame: writes the pending request from the device's back buffer
// at the screen's size, or, with a super size of 2 or more, from the on-screen
// cameras rendered again (RenderSuperSizedScreenshot). A device not in a
// valid state keeps the request for a later frame; any other failure drops it
// with "Failed to capture screen shot".
void CaptureQueuedScreenshot(PlayerGfxDevice* device);

// Fills rgba (factor x width by factor x height, RGBA, bottom row first) with
// the on-screen cameras rendered factor x factor times with sub-pixel offsets,
// each pass read from the back buffer's rectangle (x, y, width, height) and
// interleaved. False when a read-back failed.
bool RenderSuperSizedScreenshot(int x, int y, int width, int height, int factor, uint8_t* rgba);
// The factor actually used for a screen of that size: lowered until the
// picture holds at most 2^28 pixels (a factor below 2 is returned as given).
int FittingSuperSize(int width, int height, int superSize);
// Reads the rectangle of the device's current render target now and writes it
// as a PNG on the calling thread; the name follows the rule of queued shots.
// False, logged, when nothing was written.
bool CaptureScreenshotImmediate(PlayerGfxDevice& device, const std::string& fileName, int x, int y, int width, int height);
// Waits until the writer thread has finished the last shot (shutdown calls it,
// so a pending file is complete).
void FinishAllCaptureScreenshot();
// A screenshot for the writer: the destination, the file already opened there
// without following links (so a refused name is reported while the frame
// that asked still runs), and the picture as 8-bit RGBA, bottom row first, as
// the device reads it. The writer owns the record and frees it; stored, when
// set, receives whether the file was written.
struct ScreenshotWriteJob
{
    std::string path;
    FILE* file = nullptr;
    Image image;
    bool* stored = nullptr;
};
// The writer's body, on the writer thread (or the caller's, for an immediate
// capture): converts the picture in place to RGB 24, so the PNG has no alpha,
// encodes it into the file and closes it, logging "Failed to store screen
// shot" when that fails; frees the record. Returns null, as a thread's entry.
void* WriteImageAsyncThread(void* job);
// Writes RGBA rows (bottom row first, as the device reads them) as an RGB PNG
// file through the writer's job on the calling thread; an existing link at the
// path is not followed. False, logged, on failure.
bool WriteScreenshotPNG(const std::string& path, int width, int height, const uint8_t* rgba);
// The destination opened for writing, replacing what was there; a link at the
// name is not followed. Null, logged, when it cannot be opened.
FILE* OpenScreenshotFile(const std::string& path);
