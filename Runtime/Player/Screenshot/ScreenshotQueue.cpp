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
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/File.h"
#include "Runtime/Player/Screen/ScreenManager.h"
#include "Runtime/Player/Services/PlayerGraphicsServices.h"

namespace
{
QueuedScreenshot s_Pending;
bool s_HasPending = false;

constexpr int kMaxSuperSize = 16;

std::string CurrentFolder()
{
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

bool IsBelow(const std::string& path, const std::string& root)
{
    if (root.empty() || path.size() <= root.size() || path.compare(0, root.size(), root) != 0)
        return false;
    return root.back() == '/' || path[root.size()] == '/';
}
}  // namespace

std::string ResolveScreenshotPath(const std::string& fileName)
{
    if (fileName.empty())
        return std::string();
    std::string absolute = fileName[0] == '/' ? fileName : CurrentFolder() + "/" + fileName;
    size_t slash = absolute.find_last_of('/');
    std::string leaf = absolute.substr(slash + 1);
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

bool QueueScreenshot(const std::string& fileName, int superSize)
{
    std::string path = ResolveScreenshotPath(fileName);
    if (path.empty())
    {
        LogScreenshotError("CaptureScreenshot: '" + fileName +
                    "' is refused: screenshots are written only below the persistent data folder or the current folder");
        return false;
    }
    s_Pending.path = path;
    s_Pending.superSize = superSize < 0 ? 0 : (superSize > kMaxSuperSize ? kMaxSuperSize : superSize);
    s_HasPending = true;
    return true;
}

const QueuedScreenshot* GetQueuedScreenshot() { return s_HasPending ? &s_Pending : nullptr; }

void ClearQueuedScreenshot()
{
    s_HasPending = false;
    s_Pending = QueuedScreenshot();
}

bool WriteQueuedScreenshot(int width, int height, const ScreenshotReader& reader)
{
    if (!s_HasPending)
        return false;
    QueuedScreenshot shot = s_Pending;
    ClearQueuedScreenshot();
    if (width <= 0 || height <= 0 || !reader)
    {
        LogScreenshotError("CaptureScreenshot: no screen to capture for '" + shot.path + "'");
        return false;
    }
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    if (!reader(width, height, rgba.data()))
    {
        LogScreenshotError("CaptureScreenshot: reading the screen failed for '" + shot.path + "'");
        return false;
    }
    // Screenshots are opaque whatever the back buffer's alpha holds.
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    if (ResolveScreenshotPath(shot.path) != shot.path)
    {
        LogScreenshotError("CaptureScreenshot: '" + shot.path + "' no longer lies below an allowed folder");
        return false;
    }
    return WriteScreenshotPNG(shot.path, width, height, rgba.data());
}

void CaptureQueuedScreenshot(PlayerGfxDevice* device)
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (!s_HasPending || device == nullptr || screen == nullptr || !device->IsValidState())
        return;
    WriteQueuedScreenshot(screen->GetWidth(), screen->GetHeight(), [device](int width, int height, uint8_t* rgba) {
        return device->CaptureScreenshot(0, 0, width, height, rgba);
    });
}

bool WriteScreenshotPNG(const std::string& path, int width, int height, const uint8_t* rgba)
{
    // O_NOFOLLOW: a link planted at the name cannot redirect the write.
    int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0)
    {
        LogScreenshotError("CaptureScreenshot: cannot write '" + path + "': " + std::strerror(errno));
        return false;
    }
    FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr)
    {
        close(descriptor);
        LogScreenshotError("CaptureScreenshot: cannot write '" + path + "'");
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    volatile bool written = false;
    if (png != nullptr && info != nullptr && setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // The device reads the bottom row first; a PNG starts at the top.
        for (int y = height - 1; y >= 0; --y)
            png_write_row(png, const_cast<png_bytep>(rgba + static_cast<size_t>(y) * static_cast<size_t>(width) * 4));
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0)
        written = false;
    if (!written)
        LogScreenshotError("CaptureScreenshot: encoding '" + path + "' failed");
    return written;
}
