/*
 * Keeps one requested screenshot until a frame can supply its pixels, then encodes it as PNG into
 * a file. A request's name is resolved to a real path when queued and again just before its file
 * is opened. CaptureQueuedScreenshot picks the size and pixel source, WriteQueuedScreenshot fills
 * a job, and a single writer thread encodes it. The immediate route skips the pending slot and
 * does the same job on the calling thread. A job has one owner at a time, and
 * WriteImageAsyncThread ends its life once its file is open.
 */
#include "Runtime/Camera/Screenshot/ScreenshotQueue.h"

#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/File.h"
#include "Runtime/Textures/ImageFiles/ImageFileEncoding.h"

namespace
{
// Holds one request, so a second one queued before the capture replaces the first. The content
// counts only while s_HasPending is true.
QueuedScreenshot s_PendingShot;
bool s_HasPending = false;

// The writer of the last captured shot: the frame does not wait for the
// encoding and the disk. Waited for before the next shot starts, at shutdown
// and at exit, so a file being written is finished.
struct ScreenshotWriter
{
    Thread thread;
    ScreenshotWriter() { thread.SetName("CaptureScreenshot"); }
    ~ScreenshotWriter() { Finish(); }
    void Finish() { thread.WaitForExit(true); }
};
ScreenshotWriter s_Writer;

constexpr int kMaxSuperSize = 16;
// The largest super-sized picture taken, in pixels (1 GiB of RGBA).
constexpr uint64_t kMaxSuperSizePixels = uint64_t(1) << 28;


const char kCaptureFailed[] = "Failed to capture screen shot";
const char kStoreFailed[] = "Failed to store screen shot";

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
    // With a null buffer realpath allocates the result with malloc, hence the free below once it
    // is copied.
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

// A plain prefix match is not enough: with root "/data/app", "/data/apple/a.png" shares the prefix
// but has 'l' where a '/' must follow. The root itself and an empty root are both refused.
bool IsBelow(const std::string& path, const std::string& root)
{
    if (root.empty() || path.size() <= root.size() || path.compare(0, root.size(), root) != 0)
        return false;
    return root.back() == '/' || path[root.size()] == '/';
}
}  // namespace

// Returns the real path to write to, or an empty string when the name is refused. The file itself
// need not exist, only its folder. Resolving a result again gives the same string as long as the
// folders on the way are unchanged, and WriteQueuedScreenshot relies on that.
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
    // Avoids "//leaf" when the folder is the file system root.
    std::string resolved = folder == "/" ? "/" + leaf : folder + "/" + leaf;
    // The roots are resolved too, so real paths are compared with real paths. A root that does not
    // exist comes back empty and matches nothing.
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
        LogRefusedName(fileName);
        return false;
    }
    s_PendingShot.path = path;
    // Clamped to 0..16: -3 becomes 0 and 20 becomes 16. Both 0 and 1 later lead to a plain
    // capture.
    s_PendingShot.superSize = superSize < 0 ? 0 : (superSize > kMaxSuperSize ? kMaxSuperSize : superSize);
    s_HasPending = true;
    return true;
}

// The pointer refers to the shared slot, so clearing or queueing changes what it shows.
const QueuedScreenshot* GetQueuedScreenshot() { return s_HasPending ? &s_PendingShot : nullptr; }

bool IsScreenshotQueued() { return s_HasPending; }

void ClearQueuedScreenshot()
{
    s_HasPending = false;
    s_PendingShot = QueuedScreenshot();
}

namespace
{
// A picture of the size, RGBA 32, filled by the reader; false when it could not be had.
bool CapturePicture(Image& picture, int width, int height, const ScreenshotReader& reader)
{
    if (width <= 0 || height <= 0 || !reader)
        return false;
    picture.SetImage(width, height, kTexFormatRGBA32, true);
    return picture.GetImageData() != nullptr && reader(width, height, picture.GetImageData());
}
// Opens the file and runs the writer's job on the calling thread; whether the file was written.
bool WriteJobOnThisThread(ScreenshotWriteJob* job, const std::string& path)
{
    // Takes over the job: it is deleted here if the file cannot be opened, otherwise by
    // WriteImageAsyncThread.
    job->path = path;
    job->file = OpenScreenshotFile(path);
    if (job->file == nullptr)
    {
        VEZOD_DELETE(job, kMemDefault);
        return false;
    }
    bool stored = false;
    // The job is gone when the call returns, so the result goes into a local, which outlives this
    // synchronous call.
    job->stored = &stored;
    WriteImageAsyncThread(job);
    return stored;
}
}  // namespace

// True means the file was opened and the job handed over, not that the picture was stored: a later
// encoding or disk error is only logged.
bool WriteQueuedScreenshot(int width, int height, const ScreenshotReader& reader)
{
    if (!s_HasPending)
        return false;
    QueuedScreenshot shot = s_PendingShot;
    // Cleared before the capture, so a failing shot is dropped instead of being tried again on the
    // next call.
    ClearQueuedScreenshot();
    ScreenshotWriteJob* job = VEZOD_NEW(ScreenshotWriteJob, kMemDefault)();
    if (!CapturePicture(job->image, width, height, reader))
    {
        VEZOD_DELETE(job, kMemDefault);
        LogScreenshotError(kCaptureFailed);
        return false;
    }
    // Time has passed since queueing, and a folder may have been moved or replaced by a link. A
    // different or empty result drops the shot.
    if (ResolveScreenshotPath(shot.path) != shot.path)
    {
        VEZOD_DELETE(job, kMemDefault);
        LogScreenshotError("CaptureScreenshot: '" + shot.path + "' no longer lies below an allowed folder");
        return false;
    }
    // The file is opened here, so a refused name is reported at once; the
    // writer thread encodes into it.
    job->path = shot.path;
    job->file = OpenScreenshotFile(shot.path);
    if (job->file == nullptr)
    {
        VEZOD_DELETE(job, kMemDefault);
        return false;
    }
    // There is one thread object, so the previous job must end before it is run again.
    s_Writer.Finish();
    // A writer that cannot be started leaves the job to this thread.
    if (!s_Writer.thread.Run(&WriteImageAsyncThread, job))
        WriteImageAsyncThread(job);
    return true;
}

// Returns only after the file is closed, so the result tells whether the picture was really
// stored. A queued shot stays untouched.
bool CaptureScreenshotImmediate(PlayerGfxDevice& device, const std::string& fileName, int x, int y, int width, int height)
{
    const std::string path = ResolveScreenshotPath(fileName);
    if (path.empty())
    {
        LogRefusedName(fileName);
        return false;
    }
    ScreenshotWriteJob* job = VEZOD_NEW(ScreenshotWriteJob, kMemDefault)();
    if (!CapturePicture(job->image, width, height,
                        [&device, x, y](int w, int h, uint8_t* rgba) { return device.CaptureScreenshot(x, y, w, h, rgba); }))
    {
        VEZOD_DELETE(job, kMemDefault);
        LogScreenshotError(kCaptureFailed);
        return false;
    }
    return WriteJobOnThisThread(job, path);
}

bool WriteScreenshotPNG(const std::string& path, int width, int height, const uint8_t* rgba)
{
    if (width <= 0 || height <= 0 || rgba == nullptr)
        return false;
    ScreenshotWriteJob* job = VEZOD_NEW(ScreenshotWriteJob, kMemDefault)();
    // Rows are taken as tightly packed, four bytes a pixel: a width of 100 means 400 bytes a row.
    job->image.SetImage(ImageReference(width, height, width * 4, kTexFormatRGBA32, const_cast<uint8_t*>(rgba)), true);
    return WriteJobOnThisThread(job, path);
}

// Waits for the writer only; a shot still pending is neither written nor dropped.
void FinishAllCaptureScreenshot()
{
    s_Writer.Finish();
}

// Lowers the factor until the enlarged picture fits the pixel limit. For 1920 x 1080, 16 comes
// down to 11: 12 would need 298,598,400 pixels, above 268,435,456, while 11 needs 250,905,600. It
// never goes below 1 by itself, and factors of 1 or less come back unchanged.
int FittingSuperSize(int width, int height, int superSize)
{
    if (width <= 0 || height <= 0)
        return superSize;
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    int factor = superSize;
    while (factor > 1 && pixels * uint64_t(factor) * uint64_t(factor) > kMaxSuperSizePixels)
        --factor;
    return factor;
}

// When the device or screen is not ready the request stays pending, so a later call can still
// serve it.
void CaptureQueuedScreenshot(PlayerGfxDevice* device)
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (!s_HasPending || device == nullptr || screen == nullptr || !device->IsValidState())
        return;
    // The whole screen; the platform needs no viewport offset.
    const int x = 0, y = 0;
    const int width = screen->GetWidth(), height = screen->GetHeight();
    int factor = s_PendingShot.superSize;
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
    if (factor < 2)
    {
        WriteQueuedScreenshot(width, height, [device, x, y](int w, int h, uint8_t* rgba) { return device->CaptureScreenshot(x, y, w, h, rgba); });
        return;
    }
    // The picture is allocated at the enlarged size, while the renderer gets the screen size and
    // the factor: 1920 x 1080 at factor 2 fills 3840 x 2160. The lambda can ignore its size
    // arguments because they are those same products.
    WriteQueuedScreenshot(width * factor, height * factor, [x, y, width, height, factor](int, int, uint8_t* rgba) {
        return RenderSuperSizedScreenshot(x, y, width, height, factor, rgba);
    });
}

// Creates the file or empties an existing one. Failures are logged here, so callers just give up
// the job. The returned stream is closed by WriteImageAsyncThread.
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
        // A failed fdopen does not take over the descriptor, so it must be closed here.
        close(descriptor);
        LogScreenshotError(kStoreFailed);
    }
    return file;
}

// Consumes the job: closes its file and deletes it on every path, so the caller must not touch it
// afterwards. The null return carries no result.
void* WriteImageAsyncThread(void* record)
{
    ScreenshotWriteJob* job = static_cast<ScreenshotWriteJob*>(record);
    // Screenshots are opaque whatever the back buffer's alpha holds.
    job->image.ReformatImage(job->image.GetWidth(), job->image.GetHeight(), kTexFormatRGB24, ImageReference::kBlitCopy);
    dynamic_array<uint8_t> png(kMemTempAlloc);
    bool written = job->image.GetImageData() != nullptr && ConvertImageToPNGBuffer(job->image, png);
    written = written && std::fwrite(png.data(), 1, png.size(), job->file) == png.size();
    // Buffered bytes may reach the disk only now, so a full disk can show up here even after
    // fwrite reported success.
    if (std::fclose(job->file) != 0)
        written = false;
    if (!written)
        LogScreenshotError(kStoreFailed);
    if (job->stored != nullptr)
        *job->stored = written;
    VEZOD_DELETE(job, kMemDefault);
    return nullptr;
}
