// The stored form of a property name: a structure "FastPropertyName" with one
// field "name" holding the text, then alignment. Values are per run (they depend
// on the order names are first seen), so files keep the text and reading interns
// it again. Include it in the .cpp that instantiates a Transfer with names.
#pragma once

#include <string>

#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/Objects/Transfer/SerializeTraits.h"

template<>
struct SerializeTraits<Rizuzev::FastPropertyName> : SerializeTraitsBase<Rizuzev::FastPropertyName>
{
    // An empty string and the alignment after it.
    static constexpr size_t kMinimumStreamedSize = 4;
    static const char* GetTypeString(const void* = nullptr) { return "FastPropertyName"; }

    template<class TransferFunction>
    static void Transfer(Rizuzev::FastPropertyName& data, TransferFunction& transfer)
    {
        std::string name;
        if (transfer.IsWriting())
            name = data.GetName();
        transfer.Transfer(name, "name");
        // The tolerant reader leaves a name it did not find as it was.
        if (transfer.IsReading() && transfer.DidReadLastProperty())
            data.Init(name.c_str());
        transfer.Align();
    }
};
