// Response header text as servers send it, and header names and values as
// scripts give them: the parser, the validators, the status rule of downloads and
// the declared length must take any bytes without reading out of bounds, and
// every header the parser keeps must be one it can find again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Runtime/WebRequest/HeaderHelper.h"
#include "Runtime/WebRequest/HttpHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    HeaderHelper parsed;
    parsed.SetAllHeaders(text, size);
    for (const auto& header : parsed.GetHeaders())
        if (parsed.Get(header.first) == nullptr)
            abort();

    // The first byte splits the rest into a name and a value for the setter.
    if (size > 0)
    {
        const size_t split = size_t(data[0]) % size;
        const std::string name(text + 1, split > 0 ? split - 1 : 0);
        const std::string value(text + (split > 0 ? split : 1), size - (split > 0 ? split : 1));
        HeaderHelper headers;
        const int code = headers.Set(name, value);
        if (code == 0)
        {
            // A stored value can never carry a line break into a request.
            if (value.find_first_of("\r\n") != std::string::npos || headers.Get(name) == nullptr)
                abort();
        }
        HttpHelper::IsHeaderValueValid(value, true);
    }

    std::string error;
    if (HttpHelper::StatusLineError(text, size, error) && error.find('\n') != std::string::npos)
        abort();
    size_t length = 0;
    HttpHelper::ParseContentLength(text, size, length);
    return 0;
}
