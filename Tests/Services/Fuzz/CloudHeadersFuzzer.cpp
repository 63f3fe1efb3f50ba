// Response header text as servers send it, with or without an error text: the
// parser must take any bytes, keep only upper-case names that it can find
// again, and never leave a line break in a value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Runtime/Services/Cloud/RestHeaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    WWWRestHeaderMap headers;
    uint32_t status = 0;
    // The first byte picks whether the text's tail is also given as an error.
    const char* error = size > 0 && (data[0] & 1) ? text.c_str() + size / 2 : nullptr;
    ParseHTTPHeaderString(text, headers, status, error);
    if (error == nullptr && status == 0)
        abort();  // without an error a status is always found or 200
    for (const auto& header : headers.map())
    {
        if (header.first != UpperCaseAscii(header.first) || headers.get(header.first) == nullptr)
            abort();
        if (header.second.find('\n') != std::string::npos)
            abort();
    }
    IsValidHeaderText(text);
    return 0;
}
