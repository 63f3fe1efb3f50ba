/*
 * The handlers take a response body block by block and keep it in memory, decode it into a texture
 * or write it to a file. Data comes in through OnReceiveData, whose short return value is how a
 * handler refuses a block. OnCompleteContent finishes the result first and sets the done flag
 * last, so a reader that polls IsDone finds the result in place. The byte count and the done flag
 * are atomic because the transfer and its readers may be on different threads.
 */
#include "Runtime/WebRequest/DownloadHandler.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Textures/ImageFiles/ImageFileLoading.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Runtime/WebRequest/WWWCurl.h"

void DownloadHandler::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means that this call gave up the
    // last reference.
    if (m_RefCount.fetch_sub(1) == 1)
    {
        DownloadHandler* self = this;
        VEZOD_DELETE(self, kMemWebRequest);
    }
}

size_t DownloadHandlerBuffer::OnReceiveData(const uint8_t* data, size_t length)
{
    const size_t limit = WWWCurl::GetBufferLimit();
    // The first test keeps the unsigned subtraction in the second from wrapping. With a limit of
    // 100 and 90 bytes held, a block of 20 exceeds the remaining 10 and is refused whole.
    if (m_Data.size() > limit || length > limit - m_Data.size())
    {
        ErrorString(Format("Download handler: the response body is longer than the %zu bytes a download keeps in memory", limit).c_str());
        return 0;
    }
    try
    {
        m_Data.append(reinterpret_cast<const char*>(data), length);
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
    AddReceived(length);
    return length;
}

void DownloadHandlerBuffer::OnAbort()
{
    // Nobody reads a failed request's body, and it may be near the limit.
    std::string().swap(m_Data);
    m_Reserved = 0;
}

void DownloadHandlerBuffer::OnReceiveContentLength(size_t length)
{
    // A server's claim reserves memory only up to the preallocation limit.
    const size_t reserve = length < WWWCurl::kMaxPreallocation ? length : WWWCurl::kMaxPreallocation;
    // The reservation is only an optimisation. If it fails, m_Reserved keeps its old value and the
    // body still grows block by block.
    try
    {
        m_Data.reserve(reserve);
        m_Reserved = reserve;
    }
    catch (const std::bad_alloc&)
    {
    }
}

float DownloadHandlerBuffer::GetProgress() const
{
    if (IsDone())
        return 1.0f;
    if (m_Reserved == 0)
        return 0.5f;
    // GetMemorySize is the larger of reserved and held bytes, so the ratio cannot pass 1: 25 bytes
    // of a reserved 100 give 0.25.
    return float(double(m_Data.size()) / double(GetMemorySize()));
}

DownloadHandlerTexture::~DownloadHandlerTexture()
{
    if (m_Texture != nullptr)
        m_Texture->Release();
}

void DownloadHandlerTexture::OnCompleteContent()
{
    if (m_Texture == nullptr && !m_Data.empty())
        m_Texture = CreateTextureFromBufferOnBackgroundThread(GetBytes(), m_Data.size(), m_NonReadable);
    // This must stay behind the assignment of m_Texture: the release store makes the pointer
    // visible to a thread that sees IsDone. An empty or undecodable body also ends as done, with a
    // null texture.
    SetDone();
}

DownloadHandlerVFS::~DownloadHandlerVFS()
{
    Close();
}

void DownloadHandlerVFS::Close()
{
    if (m_File >= 0)
        close(m_File);
    m_File = -1;
}

bool DownloadHandlerVFS::Init(const std::string& root, const std::string& relativePath)
{
    Close();
    if (relativePath.empty() || relativePath[0] == '/' || root.empty())
        return false;
    size_t start = 0;
    while (start <= relativePath.size())
    {
        // The path is checked one component at a time, so "a/../b" is refused while "a..b" passes
        // as an ordinary name.
        const size_t slash = relativePath.find('/', start);
        const size_t end = slash == std::string::npos ? relativePath.size() : slash;
        const std::string component = relativePath.substr(start, end - start);
        if (component == "..")
        {
            ErrorString(("DownloadHandlerVFS: the path leaves its folder: " + relativePath).c_str());
            return false;
        }
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    const std::string path = root + "/" + relativePath;
    // O_NOFOLLOW: a link placed at the target cannot redirect the write.
    m_File = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    return m_File >= 0;
}

size_t DownloadHandlerVFS::OnReceiveData(const uint8_t* data, size_t length)
{
    if (m_File < 0)
        return 0;
    size_t written = 0;
    while (written < length)
    {
        // write may take only part of a block, so the rest is offered again; an interrupted call
        // is repeated. Any other failure leaves the count short, which fails the transfer.
        const ssize_t n = write(m_File, data + written, length - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += size_t(n);
    }
    AddReceived(written);
    return written;
}

void DownloadHandlerVFS::OnCompleteContent()
{
    // The file is closed before the flag is set, so whoever sees the handler done no longer finds
    // it open here.
    Close();
    SetDone();
}

float DownloadHandlerVFS::GetProgress() const
{
    if (IsDone())
        return 1.0f;
    if (m_ContentLength == 0)
        return 0.5f;
    return float(double(GetReceivedBytes()) / double(m_ContentLength));
}
