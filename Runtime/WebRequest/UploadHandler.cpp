/*
 * Counts the references to a request body and serves a private copy of it piece by piece from
 * m_Sent, which Reset rewinds so that another transfer can send it again.
 */
#include "Runtime/WebRequest/UploadHandler.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"

void UploadHandler::Release()
{
    if (m_RefCount.fetch_sub(1) == 1)
    {
        UploadHandler* self = this;
        VEZOD_DELETE(self, kMemWebRequest);
    }
}

UploadHandlerRaw::UploadHandlerRaw(const uint8_t* data, size_t length)
{
    if (data == nullptr || length == 0)
        return;
    m_Data = static_cast<uint8_t*>(VEZOD_MALLOC_ALIGNED(kMemWebRequest, length, 16));
    if (m_Data == nullptr)
        return;
    memcpy(m_Data, data, length);
    // Set only after the copy, so a failed allocation leaves an empty handler, for which
    // TransmitBytes answers -1.
    m_Length = length;
}

UploadHandlerRaw::~UploadHandlerRaw()
{
    if (m_Data != nullptr)
        VEZOD_FREE(kMemWebRequest, m_Data);
}

int UploadHandlerRaw::TransmitBytes(char* buffer, size_t size, size_t count)
{
    if (m_Data == nullptr || m_Length == 0)
        return -1;
    if (m_Sent >= m_Length)
        return 0;
    size_t n = size * count;
    // With 10 bytes held, 8 sent and room for 16, n becomes 2; the next call answers 0.
    if (n > m_Length - m_Sent)
        n = m_Length - m_Sent;
    // libcurl asks for at most its buffer size (well below 2 GB).
    if (n > size_t(1) << 30)
        n = size_t(1) << 30;
    memcpy(buffer, m_Data + m_Sent, n);
    m_Sent += n;
    return int(n);
}

float UploadHandlerRaw::GetProgress() const
{
    return m_Length == 0 ? 1.0f : float(double(m_Sent) / double(m_Length));
}
