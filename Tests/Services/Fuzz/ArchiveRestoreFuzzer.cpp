// Archived events files as a damaged disk or a planted folder may hold them:
// read back through buffers of any size, every event must come from one line,
// and writing the events again and reading that back must give the same events
// (the writer marks flags-0 texts that look like a flags prefix). An event of
// flags 0 and no text carries nothing: it is written as an empty line, which
// reads back as no event.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Services/Cloud/SessionEvents.h"

namespace
{
struct Source
{
    const char* data;
    size_t size;
    size_t offset;
    size_t step;  // the largest piece one read hands back
};

size_t ReadPiece(void* context, char* buffer, size_t count)
{
    Source& source = *static_cast<Source*>(context);
    size_t n = count < source.step ? count : source.step;
    if (n > source.size - source.offset)
        n = source.size - source.offset;
    memcpy(buffer, source.data + source.offset, n);
    source.offset += n;
    return n;
}

void Restore(SessionEventQueue& queue, const std::string& bytes, size_t bufferSize, size_t step)
{
    Source source = {bytes.data(), bytes.size(), 0, step};
    std::vector<char> buffer(bufferSize);
    queue.RestoreFromReader(bytes.size(), &ReadPiece, &source, buffer.data(), buffer.size());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t bufferSize = size_t(data[0] % 64) + 1;
    const size_t step = size_t(data[1] % 16) + 1;
    const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

    SessionEventQueue queue;
    Restore(queue, bytes, bufferSize, step);
    std::string lines;
    std::vector<const CloudEventInfo*> kept;
    for (size_t i = 0; i < queue.Count(); ++i)
    {
        if (queue.At(i)->text.find('\n') != std::string::npos)
            abort();
        lines += SessionEventQueue::FormatEventLine(*queue.At(i));
        if (queue.At(i)->flags != 0 || !queue.At(i)->text.empty())
            kept.push_back(queue.At(i));
    }
    SessionEventQueue again;
    Restore(again, lines, 2048, 2048);
    if (again.Count() != kept.size())
        abort();
    for (size_t i = 0; i < kept.size(); ++i)
        if (again.At(i)->flags != kept[i]->flags || again.At(i)->text != kept[i]->text)
            abort();
    std::string json;
    queue.GetEventsJsonArray(queue.Count(), json, nullptr);
    return 0;
}
