/*
 * Takes screenshots of the player's screen and stores them as PNG files below the persistent data
 * folder or the current folder. A queued request waits in a single slot until
 * CaptureQueuedScreenshot reads the pixels from the device or the super-size renderer.
 * WriteQueuedScreenshot then opens the file and hands pixels and file to one writer thread, which
 * must be joined before another can start. CaptureScreenshotImmediate skips both the slot and the
 * thread.
 */
#include "Runtime/Player/Screenshot/ScreenshotQueue.h"

#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <png.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/File.h"
#include "Runtime/Player/Screen/ScreenManager.h"
#include "Runtime/Player/Services/PlayerGraphicsServices.h"

namespace
{
// Holds one request at most, and its content counts only while s_HasPending is true.
QueuedScreenshot s_Pending;
bool s_HasPending = false;

// The writer of the last captured shot: the frame does not wait for the
// encoding and the disk. Joined before the next shot starts, at shutdown and
// at exit (a thread still running when the process ends would abort it).
struct ScreenshotWriter
{
    std::thread thread;
    ~ScreenshotWriter() { Finish(); }
    void Finish()
    {
        // A thread that never started or was already joined is not joinable, so Finish may be
        // called any number of times.
        if (thread.joinable())
            thread.join();
    }
};
ScreenshotWriter s_Writer;

constexpr int kMaxSuperSize = 16;
// The largest super-sized picture taken, in pixels (1 GiB of RGBA).
constexpr uint64_t kMaxSuperSizePixels = uint64_t(1) << 28;

SuperSizeScreenshotRenderer s_SuperSizeRenderer = nullptr;

const char kCaptureFailed[] = "Failed to capture screen shot";
const char kStoreFailed[] = "Failed to store screen shot";

std::string CurrentFolder()
{
    // The file layer's own current directory comes first; the process's working directory is used
    // only when that is empty.
    std::string folder = File::GetCurrentDirectory();
    if (!folder.empty())
        return folder;
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof(buffer)) != nullptr ? std::string(buffer) : std::string();
}

// The real path of a folder that exists; empty otherwise.
std::string RealFolder(const std::string& folder)
{
    if (folder.empty())
        return std::string();
    // With a null buffer realpath allocates the result, so it must be freed here after the copy.
    char* resolved = realpath(folder.c_str(), nullptr);
    if (resolved == nullptr)
        return std::string();
    std::string result = resolved;
    std::free(resolved);
    return result;
}

void LogScreenshotError(const std::string& message)
{
    ErrorString(message.c_str());
}

void LogRefusedName(const std::string& fileName)
{
    LogScreenshotError("CaptureScreenshot: '" + fileName +
                       "' is refused: screenshots are written only below the persistent data folder or the current folder");
}

bool IsBelow(const std::string& path, const std::string& root)
{
    // A plain prefix is not enough: with the root /data/app, /data/app2/a.png shares the prefix
    // but has no slash after it and is refused. The length test also rules out the root itself and
    // keeps the index below in range.
    if (root.empty() || path.size() <= root.size() || path.compare(0, root.size(), root) != 0)
        return false;
    return root.back() == '/' || path[root.size()] == '/';
}
}  // namespace

std::string ResolveScreenshotPath(const std::string& fileName)
{
    if (fileName.empty())
        return std::string();
    // With /data/app as the current folder, shots/../a.png becomes /data/app/shots/../a.png. If
    // shots is a real folder there, the folder part resolves to /data/app and the result is
    // /data/app/a.png.
    std::string absolute = fileName[0] == '/' ? fileName : CurrentFolder() + "/" + fileName;
    size_t slash = absolute.find_last_of('/');
    std::string leaf = absolute.substr(slash + 1);
    // These names stand for a folder, not for a file that could be written.
    if (leaf.empty() || leaf == "." || leaf == "..")
        return std::string();
    // The folder must exist: its real path settles every ".." and link in it.
    std::string folder = RealFolder(slash == 0 ? std::string("/") : absolute.substr(0, slash));
    if (folder.empty())
        return std::string();
    std::string resolved = folder == "/" ? "/" + leaf : folder + "/" + leaf;
    for (const std::string& root : {RealFolder(GetPersistentDataPathApplicationSpecific()), RealFolder(CurrentFolder())})
    {
        if (IsBelow(resolved, root))
            return resolved;
    }
    return std::string();
}

// A second request before the capture replaces the first, while a refused name leaves a waiting
// request untouched. Super sizes are clamped to 0 through 16.
bool QueueScreenshot(const std::string& fileName, int superSize)
{
    std::string path = ResolveScreenshotPath(fileName);
    if (path.empty())
    {
        LogRefusedName(fileName);
        return false;
    }
    s_Pending.path = path;
    s_Pending.superSize = superSize < 0 ? 0 : (superSize > kMaxSuperSize ? kMaxSuperSize : superSize);
    s_HasPending = true;
    return true;
}

// The pointer leads to the shared slot, so its content changes with the next queue or clear call.
const QueuedScreenshot* GetQueuedScreenshot() { return s_HasPending ? &s_Pending : nullptr; }

bool IsScreenshotQueued() { return s_HasPending; }

void ClearQueuedScreenshot()
{
    s_HasPending = false;
    s_Pending = QueuedScreenshot();
}

bool WriteQueuedScreenshot(int width, int height, const ScreenshotReader& reader)
{
    if (!s_HasPending)
        return false;
    // The request is copied and the slot emptied before anything can fail, so a failed shot is not
    // tried again in the next frame.
    QueuedScreenshot shot = s_Pending;
    ClearQueuedScreenshot();
    std::vector<uint8_t> rgba;
    if (width > 0 && height > 0 && reader)
        rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // An empty buffer means a size of zero or less or no reader, and the reader is then not
    // called.
    if (rgba.empty() || !reader(width, height, rgba.data()))
    {
        LogScreenshotError(kCaptureFailed);
        return false;
    }
    // Folders and links can change between queueing and writing. A resolved path normally resolves
    // to itself, so any difference means that the place has moved.
    if (ResolveScreenshotPath(shot.path) != shot.path)
    {
        LogScreenshotError("CaptureScreenshot: '" + shot.path + "' no longer lies below an allowed folder");
        return false;
    }
    // The file is opened here, so a refused name is reported at once; the
    // writer thread encodes into it.
    FILE* file = OpenScreenshotFile(shot.path);
    if (file == nullptr)
        return false;
    // Assigning to a thread that is still joinable would end the process, so the previous writer
    // is joined first.
    s_Writer.Finish();
    // The pixels are moved into the thread, and the file now belongs to EncodeScreenshotPNG, which
    // closes it. True from here means the work was handed over; an encoding failure shows only in
    // the log.
    s_Writer.thread = std::thread([file, width, height, pixels = std::move(rgba)]() {
        EncodeScreenshotPNG(file, width, height, pixels.data());
    });
    return true;
}

// Reads, encodes and writes on the calling thread, so the result also covers the finished file.
bool CaptureScreenshotImmediate(PlayerGfxDevice& device, const std::string& fileName, int x, int y, int width, int height)
{
    const std::string path = ResolveScreenshotPath(fileName);
    if (path.empty())
    {
        LogRefusedName(fileName);
        return false;
    }
    std::vector<uint8_t> rgba;
    if (width > 0 && height > 0)
        rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    if (rgba.empty() || !device.CaptureScreenshot(x, y, width, height, rgba.data()))
    {
        LogScreenshotError(kCaptureFailed);
        return false;
    }
    return WriteScreenshotPNG(path, width, height, rgba.data());
}

void FinishAllCaptureScreenshot()
{
    s_Writer.Finish();
}

int FittingSuperSize(int width, int height, int superSize)
{
    if (width <= 0 || height <= 0)
        return superSize;
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    int factor = superSize;
    // A 1920 x 1080 screen has 2073600 pixels. Factor 12 would need 298598400, above the limit of
    // 268435456, so a request for 16 comes down to 11 with 250905600. Factors of 1 or less are
    // returned unchanged.
    while (factor > 1 && pixels * uint64_t(factor) * uint64_t(factor) > kMaxSuperSizePixels)
        --factor;
    return factor;
}

void SetSuperSizeScreenshotRenderer(SuperSizeScreenshotRenderer renderer)
{
    s_SuperSizeRenderer = renderer;
}

SuperSizeScreenshotRenderer GetSuperSizeScreenshotRenderer()
{
    return s_SuperSizeRenderer;
}

void CaptureQueuedScreenshot(PlayerGfxDevice* device)
{
    ScreenManager* screen = GetScreenManagerPtr();
    // Returning here keeps the request in the slot, so it is tried again once the device and the
    // screen are ready.
    if (!s_HasPending || device == nullptr || screen == nullptr || !device->IsValidState())
        return;
    // The whole screen; the platform needs no viewport offset.
    const int x = 0, y = 0;
    const int width = screen->GetWidth(), height = screen->GetHeight();
    int factor = s_Pending.superSize;
    if (factor >= 2)
    {
        const int fitting = FittingSuperSize(width, height, factor);
        if (fitting != factor)
        {
            WarningString(Format("CaptureScreenshot: a super size of %d is too large for a %d x %d screen; %d is used", factor, width, height,
                                 fitting).c_str());
            factor = fitting;
        }
    }
    // Without a renderer for larger pictures the shot is still taken, at plain screen size.
    if (factor < 2 || s_SuperSizeRenderer == nullptr)
    {
        WriteQueuedScreenshot(width, height, [device, x, y](int w, int h, uint8_t* rgba) { return device->CaptureScreenshot(x, y, w, h, rgba); });
        return;
    }
    // The reader ignores the enlarged size it is given, because the renderer takes the screen size
    // and the factor separately. It runs before this call returns, so it holds no references past
    // it.
    WriteQueuedScreenshot(width * factor, height * factor, [x, y, width, height, factor](int, int, uint8_t* rgba) {
        return s_SuperSizeRenderer(x, y, width, height, factor, rgba);
    });
}

FILE* OpenScreenshotFile(const std::string& path)
{
    // O_NOFOLLOW: a link planted at the name cannot redirect the write.
    int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0)
    {
        LogScreenshotError(kStoreFailed);
        return nullptr;
    }
    FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr)
    {
        // The descriptor passes to the stream only when fdopen succeeds; otherwise it must be
        // closed here.
        close(descriptor);
        LogScreenshotError(kStoreFailed);
    }
    return file;
}

// Takes over the file and closes it on success and failure alike. Errors inside libpng jump back
// to the setjmp test, which then skips the writing block and leaves the result false.
bool EncodeScreenshotPNG(FILE* file, int width, int height, const uint8_t* rgba)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Screenshots are opaque whatever the back buffer's alpha holds: RGB rows.
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    // Volatile keeps the value dependable after a jump back to setjmp.
    volatile bool written = false;
    if (png != nullptr && info != nullptr && setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, file);
        // The lowest compressing level trades file size for speed.
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // The device reads the bottom row first; a PNG starts at the top.
        for (int y = height - 1; y >= 0; --y)
        {
            const uint8_t* source = rgba + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
            // Copies three of every four bytes, which drops the alpha: pixel 2 goes from source
            // byte 8 to row byte 6.
            for (int x = 0; x < width; ++x)
                memcpy(&row[static_cast<size_t>(x) * 3], source + static_cast<size_t>(x) * 4, 3);
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only at the close, so a failing close makes the whole shot
    // count as not stored.
    if (std::fclose(file) != 0)
        written = false;
    if (!written)
        LogScreenshotError(kStoreFailed);
    return written;
}

bool WriteScreenshotPNG(const std::string& path, int width, int height, const uint8_t* rgba)
{
    FILE* file = OpenScreenshotFile(path);
    // OpenScreenshotFile has already logged its own failure, so a null file only needs to give
    // false.
    return file != nullptr && EncodeScreenshotPNG(file, width, height, rgba);
}
