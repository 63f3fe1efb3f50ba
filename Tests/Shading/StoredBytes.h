// Stored bytes written field by field, little-endian, as the streamed writer
// lays them out: the fixtures the stored forms are compared with.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct StoredBytes
{
    std::vector<uint8_t> data;
    StoredBytes& Int(int32_t v) { return Raw(&v, 4); }
    StoredBytes& Long(int64_t v) { return Raw(&v, 8); }
    StoredBytes& Float(float v) { return Raw(&v, 4); }
    // A byte count, the bytes, then zeros up to a multiple of 4.
    StoredBytes& Text(const std::string& s)
    {
        Int(static_cast<int32_t>(s.size()));
        Raw(s.data(), s.size());
        while (data.size() % 4 != 0)
            data.push_back(0);
        return *this;
    }
    StoredBytes& Raw(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        data.insert(data.end(), b, b + n);
        return *this;
    }
};
