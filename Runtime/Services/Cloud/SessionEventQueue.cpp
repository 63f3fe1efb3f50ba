// The events file's lines and the JSON array, apart from the files themselves.
#include "Runtime/Services/Cloud/SessionEvents.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"

void CloudEventInfo::Release()
{
    if (refCount.fetch_sub(1) == 1)
        delete this;
}

bool SessionEventQueue::ParseFlagsPrefix(const std::string& line, uint32_t& flags, size_t& textStart)
{
    if (line.empty() || line[0] != '(')
        return false;
    const size_t close = line.find(')');
    if (close == std::string::npos)
        return false;
    unsigned value = 0;
    if (sscanf(line.c_str(), "(%u)", &value) != 1)
        return false;
    flags = value;
    textStart = close + 1;
    return true;
}

void SessionEventQueue::AddEvent(CloudEventInfo* event)
{
    event->Retain();
    m_Events.push_back(event);
}

void SessionEventQueue::PurgeQueue()
{
    PurgeItems(m_Events.size());
}

void SessionEventQueue::PurgeItems(size_t count)
{
    if (count > m_Events.size())
        count = m_Events.size();
    for (size_t i = 0; i < count; ++i)
    {
        m_Events.front()->Release();
        m_Events.pop_front();
    }
}

std::string SessionEventQueue::FormatEventLine(const CloudEventInfo& event)
{
    uint32_t flags;
    size_t textStart;
    // A flags-0 text that itself begins like a flags prefix would come back
    // with those flags: it gets an explicit "(0)" in front.
    if (event.flags != 0 || ParseFlagsPrefix(event.text, flags, textStart))
        return "(" + std::to_string(event.flags) + ")" + event.text + "\n";
    return event.text + "\n";
}

void SessionEventQueue::ParseEventData(const std::string& line)
{
    if (line.empty())
        return;
    uint32_t flags = 0;
    size_t textStart = 0;
    CloudEventInfo* event = ParseFlagsPrefix(line, flags, textStart) ? new CloudEventInfo(line.substr(textStart), flags)
                                                                   : new CloudEventInfo(line, 0);
    InternalAddEvent(event);
}

void SessionEventQueue::ExtractEventData(const char* chunk, size_t size, std::string& carry)
{
    size_t start = 0;
    while (start < size)
    {
        const void* found = memchr(chunk + start, '\n', size - start);
        if (found == nullptr)
        {
            if (carry.size() + (size - start) <= kMaxRestoredText)
                carry.append(chunk + start, size - start);
            else
            {
                WarningString("Cloud service: an archived event longer than the restore limit was dropped");
                carry.clear();
            }
            return;
        }
        const size_t end = size_t(static_cast<const char*>(found) - chunk);
        if (carry.size() + (end - start) <= kMaxRestoredText)
        {
            carry.append(chunk + start, end - start);
            ParseEventData(carry);
        }
        carry.clear();
        start = end + 1;
    }
}

size_t SessionEventQueue::GetEventsJsonArray(size_t n, std::string& text, size_t* flagged) const
{
    const size_t count = n < m_Events.size() ? n : m_Events.size();
    size_t written = 0;
    size_t withFlag = 0;
    text = "[";
    for (size_t i = 0; i < count; ++i)
    {
        const CloudEventInfo* event = m_Events[i];
        if (event->text.empty())
            continue;
        if (written > 0)
            text += ",";
        text += event->text;
        ++written;
        if (event->flags & kCloudEventFlagHighPriority)
            ++withFlag;
    }
    text += "]";
    if (flagged != nullptr)
        *flagged = withFlag;
    return written;
}

bool SessionEventQueue::RestoreFromReader(uint64_t size, ChunkReader read, void* context, char* buffer, size_t bufferSize)
{
    if (buffer == nullptr || bufferSize == 0)
        return false;
    PurgeQueue();
    if (size == 0)
        return false;
    std::string carry;
    uint64_t done = 0;
    while (done < size)
    {
        const uint64_t left = size - done;
        const size_t want = left < bufferSize ? size_t(left) : bufferSize;
        const size_t got = read(context, buffer, want);
        if (got == 0 || got > want)
            return false;
        ExtractEventData(buffer, got, carry);
        done += got;
    }
    return true;
}
