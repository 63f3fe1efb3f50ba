// Transfers of immutable shared strings (ConstantString), stored as "string".
//
// Transfers read and write mutable strings, so the text goes through a
// temporary. The temporary starts with the current text: a tolerant read of
// data that lacks the field then leaves the value as it was.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/ConstantString.h"

template<class TransferFunction>
void TransferConstantString(TransferFunction& transfer, ConstantString& value, const char* name, MemLabelId label = kMemString)
{
    std::string text(value.c_str());
    transfer.Transfer(text, name);
    if (transfer.IsReading())
        value.assign(text.c_str(), label);
}

template<class TransferFunction>
void TransferConstantStrings(TransferFunction& transfer, std::vector<ConstantString>& values, const char* name,
                             MemLabelId label = kMemString)
{
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (const ConstantString& value : values)
        texts.emplace_back(value.c_str());
    transfer.Transfer(texts, name);
    if (!transfer.IsReading())
        return;
    values.resize(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        values[i].assign(texts[i].c_str(), label);
}
