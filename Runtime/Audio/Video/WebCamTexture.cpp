/*
 * Opens a camera, turns its frames into texture contents and keeps the list of named providers
 * that can supply textures of their own. Play turns the device name into a list index and has a
 * controller open and configure a session. Each accepted frame then records its size and raises a
 * flag, and is converted once a buffer is attached. Update attaches that buffer when the first
 * frame has made the size known, and uploads whenever the flag is up. Pixel reads take the
 * controller's mutex too, and Stop detaches the buffer before its memory is released.
 */
#include "Runtime/Audio/Video/WebCamTexture.h"

#include <cmath>
#include <cstdlib>

#include "External/VideoCapture/VideoCapture.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Textures/Image/ImagePixelAccess.h"
#include "Runtime/Textures/Image/ImageReference.h"

// Widths ascend, so a tie goes to the smaller size: a request of 400 is 80 away from both 320 and
// 480 and selects 320 x 240. ChooseWebCamResolution loops to a literal 6, which has to change
// together with this table.
const WebCamResolution kAvailableResolutions[6] = {{192, 144}, {320, 240}, {480, 360}, {640, 480}, {960, 540}, {1280, 720}};

// Each range is scored by how far the rate must move to fall inside it. For 24 with the ranges
// 1-15 and 15-30, the distances are 9 and 0, so index 1 wins. The strict comparison keeps the
// earlier range on a tie, as for a rate of 15 here. With no ranges the result is -1.
int ChooseWebCamRateRange(float rate, const WebCamRateRange* ranges, int count)
{
    float best = INFINITY;
    int chosen = -1;
    for (int i = 0; i < count; ++i)
    {
        float clamped = rate > ranges[i].maxRate ? ranges[i].maxRate : rate > ranges[i].minRate ? rate : ranges[i].minRate;
        float distance = std::fabs(rate - clamped);
        if (distance < best)
        {
            best = distance;
            chosen = i;
        }
    }
    return chosen;
}

// ---- The provider registry

namespace
{
struct WebCamDevice
{
    std::string name;
    bool frontFacing;
    WebCamTextureFactory factory;
};

// The list is created on first use, so a provider can register from a static initializer whatever
// the order in which source files are initialized.
std::vector<WebCamDevice>& WebCams()
{
    static std::vector<WebCamDevice> s_WebCams;
    return s_WebCams;
}
}  // namespace

void RegisterWebCamDevice(const std::string& name, bool frontFacing, WebCamTextureFactory factory)
{
    // The first registration of a name wins. To replace a factory or the facing flag, the name has
    // to be unregistered first.
    if (!IsWebCamDeviceRegistered(name))
        WebCams().push_back({name, frontFacing, factory});
}

void UnregisterWebCamDevice(const std::string& name)
{
    std::vector<WebCamDevice>& list = WebCams();
    // The index advances only when nothing was erased, because erasing moves the next entry into
    // the current position.
    for (size_t i = 0; i < list.size();)
        if (list[i].name == name)
            list.erase(list.begin() + long(i));
        else
            ++i;
}

bool IsWebCamDeviceRegistered(const std::string& name)
{
    for (const WebCamDevice& device : WebCams())
        if (device.name == name)
            return true;
    return false;
}

BaseWebCamTexture* CreateWebCamTexture(const std::string& name)
{
    // Null covers an unknown name, an entry without a factory and a factory that made nothing; the
    // caller has to supply a substitute.
    for (const WebCamDevice& device : WebCams())
        if (device.name == name)
            return device.factory ? device.factory() : nullptr;
    return nullptr;
}

// Appends to the list and skips names already in it, so the flags of the earlier entry stay. A
// name shared by a camera and a provider thus shows once, while creating a texture by that name
// tries the provider's factory first.
void GetRegisteredWebCamDevices(WebCamDeviceList& list)
{
    for (const WebCamDevice& device : WebCams())
    {
        bool present = false;
        for (const MonoWebCamDevice& entry : list)
            present = present || entry.name == device.name;
        if (present)
            continue;
        MonoWebCamDevice entry;
        entry.name = device.name;
        entry.flags = device.frontFacing ? 1 : 0;
        list.push_back(entry);
    }
}

// ---- The capture controller

class WebCamTexture::Controller : public videocapture::FrameSink
{
public:
    // The session holds this object as its frame sink, so it is shut down before the members that
    // OnFrame writes are destroyed.
    ~Controller() override { StopCapture(); }

    // Opens and configures the session, but no frames are requested until Start. The unnamed
    // parameters, height and readability, have no influence. False means that the session could
    // not be opened; missing sizes or rates do not count as failure.
    bool InitCapture(int index, int width, int, int fps, bool)
    {
        AutoLock lock(m_ImageBufferMutex);
        m_ImageBuffer = nullptr;
        m_Width = m_Height = 0;
        m_Session = videocapture::OpenSession(index);
        if (!m_Session)
            return false;
        // The preset by requested width; the device's size nearest in width to it.
        std::vector<videocapture::FrameSize> sizes = m_Session->GetFrameSizes();
        // Gives the index of the device size closest in width to a preset row, the earlier on a
        // tie, or -1 if the device lists none. With widths 352 and 640, the 320 row gets the
        // first, 32 away against 320.
        auto nearest = [&](int row) {
            int best = -1;
            for (size_t i = 0; i < sizes.size(); ++i)
                if (best < 0 || std::abs(sizes[i].width - kAvailableResolutions[row].width) < std::abs(sizes[size_t(best)].width - kAvailableResolutions[row].width))
                    best = int(i);
            return best;
        };
        // The test accepts every row as soon as the device lists any size. A request of 600
        // selects the 640 row, 40 away against 120 for 480; a request of 0, the default, selects
        // the 192 row.
        int row = ChooseWebCamResolution(width, [&](int candidate) { return nearest(candidate) >= 0; });
        videocapture::FrameSize size;
        if (row >= 0)
            size = sizes[size_t(nearest(row))];
        // The highest rate of the first range nearest the request.
        std::vector<videocapture::RateRange> layerRanges = m_Session->GetRateRanges(size);
        std::vector<WebCamRateRange> ranges;
        for (const videocapture::RateRange& range : layerRanges)
            ranges.push_back({range.minRate, range.maxRate});
        // The request only selects the range, and the session then runs at that range's maximum:
        // 24 within 15-30 is configured as 30. Without ranges, 0 is passed.
        int chosen = ChooseWebCamRateRange(float(fps), ranges.data(), int(ranges.size()));
        m_Session->Configure(size, chosen >= 0 ? ranges[size_t(chosen)].maxRate : 0.0f);
        return true;
    }

    bool HasTexture() const { return m_ImageBuffer != nullptr; }
    // Under the mutex (the caller holds it).
    void SetTextureLocked(uint32_t* buffer, int width, int height)
    {
        // The buffer belongs to the texture. The controller writes into it but does not free it,
        // so it must be detached before that memory goes.
        m_ImageBuffer = buffer;
        m_BufferWidth = width;
        m_BufferHeight = height;
    }
    void SetTexture(uint32_t* buffer, int width, int height)
    {
        // For callers that do not hold the mutex. Waiting for it also means that a conversion in
        // progress has ended before the buffer is exchanged.
        AutoLock lock(m_ImageBufferMutex);
        SetTextureLocked(buffer, width, height);
    }

    void OnFrame(const videocapture::Frame& frame) override
    {
        // A frame with an unusable size is dropped before anything changes, so the previous image
        // and the update flag stay as they were.
        if (frame.width <= 0 || frame.height <= 0 || frame.width > videocapture::kMaxFrameSide || frame.height > videocapture::kMaxFrameSide)
            return;
        AutoLock lock(m_ImageBufferMutex);
        // The size is recorded even while no buffer is attached, because Update needs it to
        // allocate one. The first frame therefore delivers its size but not its pixels.
        m_Width = unsigned(frame.width);
        m_Height = unsigned(frame.height);
        if (m_ImageBuffer != nullptr)
            videocapture::ConvertToBGRA(frame, reinterpret_cast<uint8_t*>(m_ImageBuffer), m_BufferWidth, m_BufferHeight, m_BufferWidth * 4, true);
        // The flag does not count frames: several arriving between two updates lead to one upload,
        // of the latest.
        m_IsUpdated = true;
    }

    void Start()
    {
        if (m_Session)
            m_Session->Start(this);
    }
    void PauseCapture()
    {
        if (m_Session)
            m_Session->Pause();
    }
    void StopCapture()
    {
        // Delivery is paused before the session is destroyed. A second call finds no session and
        // does nothing, which lets the destructor follow an explicit stop.
        if (m_Session)
            m_Session->Pause();
        m_Session.reset();
    }
    bool IsLost() const { return m_Session && m_Session->IsLost(); }

    // Guards the buffer pointer and its size, the frame size and m_IsUpdated, which the capture
    // and main threads share.
    Mutex m_ImageBufferMutex;
    uint32_t* m_ImageBuffer = nullptr;
    int m_BufferWidth = 0, m_BufferHeight = 0;
    unsigned m_Width = 0, m_Height = 0;
    bool m_IsUpdated = false;
    // Limits the message about a lost device to one per controller; a new capture starts with a
    // fresh flag.
    bool m_ReportedLost = false;

private:
    std::unique_ptr<videocapture::Session> m_Session;
};

// ---- BaseWebCamTexture

BaseWebCamTexture::BaseWebCamTexture(MemLabelId label, ObjectCreationMode mode)
    : BaseVideoTexture(label, mode), m_RequestedWidth(0), m_RequestedHeight(0), m_RequestedFPS(0.0f)
{
}

std::string BaseWebCamTexture::GetDevice() const
{
    // While a name is stored, no devices are listed. The text returned for an empty list is meant
    // for display and names no device.
    if (!m_DeviceName.empty())
        return m_DeviceName;
    WebCamDeviceList list(kMemWebCam);
    WebCamTexture::GetDeviceNames(list, true);
    return list.empty() ? std::string("no camera available.") : list[0].name;
}

namespace
{
// Ties the frame lock to a scope, so that early returns release it as well. Copying is disabled
// because a copy would unlock a second time.
class FrameLock
{
public:
    explicit FrameLock(const BaseWebCamTexture& texture) : m_Texture(texture) { m_Texture.LockFrame(); }
    ~FrameLock() { m_Texture.UnlockFrame(); }
    FrameLock(const FrameLock&) = delete;
    FrameLock& operator=(const FrameLock&) = delete;

private:
    const BaseWebCamTexture& m_Texture;
};

bool RequireRunning(const BaseWebCamTexture& texture)
{
    // A paused WebCamTexture still counts as running, since Pause keeps the capture; its last
    // image stays readable.
    if (texture.IsRunning())
        return true;
    ErrorString("Cannot get pixels when webcam is not running");
    return false;
}
}  // namespace

ColorRGBAf BaseWebCamTexture::GetPixel(int x, int y) const
{
    if (!RequireRunning(*this))
        return ColorRGBAf(0, 0, 0, 0);
    // The lock is taken before the buffer is fetched and is held until the pixel has been read, so
    // a frame cannot be written in between.
    FrameLock lock(*this);
    const uint32_t* buffer = GetImageBuffer();
    if (buffer == nullptr)
        return ColorRGBAf(0, 0, 0, 0);
    return GetImagePixel<ColorRGBAf>(reinterpret_cast<const uint8_t*>(buffer), GetDataWidth(), GetDataHeight(), GetBufferTextureFormat(),
                                     TextureWrapMode(GetSettings().m_WrapMode), x, y);
}

bool BaseWebCamTexture::GetPixels(int x, int y, int blockWidth, int blockHeight, ColorRGBAf* output) const
{
    if (!RequireRunning(*this))
        return false;
    FrameLock lock(*this);
    const uint32_t* buffer = GetImageBuffer();
    if (buffer == nullptr)
        return false;
    // An empty block counts as success and leaves the output untouched.
    if (blockWidth > 0 && blockHeight > 0)
        GetImagePixelBlock<ColorRGBAf>(reinterpret_cast<const uint8_t*>(buffer), GetDataWidth(), GetDataHeight(), GetBufferTextureFormat(), x, y,
                                       blockWidth, blockHeight, output);
    return true;
}

bool BaseWebCamTexture::GetPixels(TextureFormat format, void* destination, size_t destinationSize) const
{
    if (!RequireRunning(*this))
        return false;
    const int width = GetDataWidth(), height = GetDataHeight();
    // The size needed follows the requested format: 640 x 480 in RGBA32 takes 2560 bytes per row
    // and 1228800 in all. A smaller destination is refused before the lock is taken.
    const int64_t need = int64_t(GetRowBytesFromWidthAndFormat(width, format)) * height;
    if (int64_t(destinationSize) < need)
    {
        ErrorString("Buffer is too small to get image data");
        return false;
    }
    FrameLock lock(*this);
    ImageReference source(width, height, width * 4, GetBufferTextureFormat(), GetImageBuffer());
    ImageReference target(width, height, GetRowBytesFromWidthAndFormat(width, format), format, destination);
    target.BlitImage(source);
    return true;
}

// ---- WebCamTexture

Object* WebCamTexture::PRODUCE(MemLabelId label, ObjectCreationMode mode)
{
    return ProduceObjectOfClass<WebCamTexture, false>(label, mode);
}

// Registered under the texture class, as the class table has it.
void WebCamTexture::RegisterClass()
{
    // The parent class must be known before this one is placed under it, so it is registered here
    // if that has not happened yet.
    if (Object::ClassIDToRTTI(kTextureClassID) == nullptr)
        Texture::RegisterClass();
    Object::RegisterClass(kClassID, kTextureClassID, GetClassStringStatic(), int(sizeof(WebCamTexture)), &WebCamTexture::PRODUCE, false, false);
}

WebCamTexture::WebCamTexture(MemLabelId label, ObjectCreationMode mode) : BaseWebCamTexture(label, mode), m_IsCreated(false) {}

WebCamTexture::~WebCamTexture()
{
    ReleaseController();
}

void WebCamTexture::MainThreadCleanup()
{
    ReleaseController();
    // The flag has to fall together with the controller, because Play, Pause and Stop use
    // m_Controller on the strength of m_IsCreated alone.
    m_IsCreated = false;
    Super::MainThreadCleanup();
}

void WebCamTexture::ReleaseController()
{
    if (m_Controller)
    {
        m_Controller->StopCapture();
        m_Controller.reset();
    }
}

void WebCamTexture::GetDeviceNames(WebCamDeviceList& list, bool)
{
    // Earlier contents are discarded. The entries keep the order of ListDevices, so a position in
    // this list can serve as the index for opening a session.
    list.clear();
    for (const videocapture::DeviceInfo& info : videocapture::ListDevices())
    {
        MonoWebCamDevice device;
        device.name = info.name;
        device.flags = info.frontFacing ? 1 : 0;
        EnsureUniqueName(device, list);
        list.push_back(device);
    }
}

void WebCamTexture::EnsureUniqueName(MonoWebCamDevice& device, const WebCamDeviceList& list)
{
    std::string candidate = device.name;
    for (int i = 0;; ++i)
    {
        // Suffixes accumulate on the candidate: with "Cam" and "Cam 1" taken, a third "Cam"
        // becomes "Cam 1 2".
        if (i > 0)
            candidate += Format(" %d", i);
        bool taken = false;
        for (const MonoWebCamDevice& entry : list)
            taken = taken || entry.name == candidate;
        if (!taken)
            break;
    }
    device.name = candidate;
}

// Matches against the names made unique above, so equal cameras can be told apart. An empty name
// selects index 0; -1 is returned after an error has been logged.
int WebCamTexture::GetDeviceIdFromDeviceList(const std::string& name)
{
    WebCamDeviceList list(kMemWebCam);
    GetDeviceNames(list, true);
    if (!name.empty())
    {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].name == name)
                return int(i);
        ErrorString(("Cannot find webcam device " + name + ".").c_str());
        return -1;
    }
    if (list.empty())
    {
        ErrorString("No available webcams are found. Either there is no webcam connected, or they are all in use by other applications (like Skype).");
        return -1;
    }
    return 0;
}

void WebCamTexture::Play()
{
    if (!m_IsCreated)
    {
        int index = GetDeviceIdFromDeviceList(m_DeviceName);
        if (index >= 0)
        {
            // A failed InitCapture leaves its controller behind, since Stop releases nothing while
            // m_IsCreated is false. It is dropped here before the next attempt.
            ReleaseController();
            m_Controller.reset(new Controller());
            m_IsCreated = m_Controller->InitCapture(index, m_RequestedWidth, m_RequestedHeight, int(m_RequestedFPS), IsReadable());
            if (!m_IsCreated)
                Stop();
        }
    }
    if (m_IsCreated)
        m_Controller->Start();
    SetPlayingFlag(true);
}

void WebCamTexture::Pause()
{
    // Session and buffer are kept, so the next Play resumes without opening the device again.
    if (m_IsCreated)
        m_Controller->PauseCapture();
    SetPlayingFlag(false);
}

void WebCamTexture::Stop()
{
    if (m_IsCreated)
    {
        // The order matters: detaching waits for a running conversion and keeps later frames out
        // of the buffer, then the capture ends, and only then is the video memory released.
        m_Controller->SetTexture(nullptr, 0, 0);
        ReleaseController();
        m_IsCreated = false;
        ReleaseVideoMemory();
    }
    SetPlayingFlag(false);
}

void WebCamTexture::LockFrame() const
{
    // Lock and unlock must meet the same controller, so the capture may not be released between
    // them.
    if (m_Controller)
        m_Controller->m_ImageBufferMutex.Lock();
}

void WebCamTexture::UnlockFrame() const
{
    if (m_Controller)
        m_Controller->m_ImageBufferMutex.Unlock();
}

bool WebCamTexture::IsCaptureLost() const
{
    return m_Controller && m_Controller->IsLost();
}

void WebCamTexture::Update()
{
    if (!m_Controller)
        return;
    if (m_Controller->IsLost() && !m_Controller->m_ReportedLost)
    {
        m_Controller->m_ReportedLost = true;
        ErrorString(("Webcam device " + GetDevice() + " stopped delivering frames.").c_str());
    }
    // The upload holds the mutex, so the capture thread cannot write the
    // buffer while it is read.
    AutoLock lock(m_Controller->m_ImageBufferMutex);
    if (!m_Controller->m_IsUpdated)
        return;
    if (!m_Controller->HasTexture())
    {
        InitVideoMemory(int(m_Controller->m_Width), int(m_Controller->m_Height));
        // OnFrame derives its row stride from this width, so the values come from the allocated
        // buffer and not from the frame. Update already holds the mutex, hence the locked variant.
        m_Controller->SetTextureLocked(GetImageBuffer(), GetDataWidth(), GetDataHeight());
    }
    UploadTextureData();
    // Cleared under the same lock as the upload, so a frame arriving afterwards raises the flag
    // again and is not missed.
    m_Controller->m_IsUpdated = false;
}

void RegisterClass_WebCamTexture()
{
    RegisterInitializeClassCallback(kWebCamTextureClassID, &WebCamTexture::RegisterClass, nullptr, nullptr, nullptr);
}
