// The standard converters: every pair of integer types (and bool), int to
// float, and float to and from double.
#include <cstdint>

#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"

namespace
{
// Integers convert by truncation to the narrower width, with sign extension from
// a signed stored type and zero extension from an unsigned one; anything to bool
// is "not zero". C++'s integral conversions are exactly that.
template<class Stored, class Requested>
bool ConvertValue(void* data, SafeBinaryRead& transfer)
{
    Stored value = Stored();
    transfer.ReadStoredValue(value);
    *static_cast<Requested*>(data) = static_cast<Requested>(value);
    return true;
}

template<class Stored>
void RegisterIntegerConverters(const char* storedName)
{
    SafeBinaryRead::RegisterConverter(storedName, "UInt64", ConvertValue<Stored, uint64_t>);
    SafeBinaryRead::RegisterConverter(storedName, "SInt64", ConvertValue<Stored, int64_t>);
    SafeBinaryRead::RegisterConverter(storedName, "int", ConvertValue<Stored, int32_t>);
    SafeBinaryRead::RegisterConverter(storedName, "unsigned int", ConvertValue<Stored, uint32_t>);
    SafeBinaryRead::RegisterConverter(storedName, "UInt16", ConvertValue<Stored, uint16_t>);
    SafeBinaryRead::RegisterConverter(storedName, "SInt16", ConvertValue<Stored, int16_t>);
    SafeBinaryRead::RegisterConverter(storedName, "UInt8", ConvertValue<Stored, uint8_t>);
    SafeBinaryRead::RegisterConverter(storedName, "SInt8", ConvertValue<Stored, int8_t>);
    SafeBinaryRead::RegisterConverter(storedName, "bool", ConvertValue<Stored, bool>);
}
}

void InitializeStdConverters()
{
    SafeBinaryRead::RegisterConverter("float", "double", ConvertValue<float, double>);
    SafeBinaryRead::RegisterConverter("double", "float", ConvertValue<double, float>);
    SafeBinaryRead::RegisterConverter("int", "float", ConvertValue<int32_t, float>);
    RegisterIntegerConverters<uint64_t>("UInt64");
    RegisterIntegerConverters<int32_t>("int");
    RegisterIntegerConverters<uint32_t>("unsigned int");
    RegisterIntegerConverters<uint16_t>("UInt16");
    RegisterIntegerConverters<int16_t>("SInt16");
    RegisterIntegerConverters<uint8_t>("UInt8");
    RegisterIntegerConverters<int8_t>("SInt8");
    // A stored bool is its byte, zero-extended.
    RegisterIntegerConverters<uint8_t>("bool");
    // The renames are entered here too: this runs when the persistent manager
    // starts, after every class registered and before any file is read.
    RegisterBuiltinAllowNameConversions();
}

void CleanupStdConverters()
{
    SafeBinaryRead::CleanupConverterTable();
}
