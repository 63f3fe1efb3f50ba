#include "Runtime/Mono/Assets/TextAsset.h"

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(TextAsset, kObjectClassFlagsNone)

namespace
{
// The script text is shown as a text box and marked as large data; the path is
// hidden.
const TransferMetaFlags kScriptMetaFlags = static_cast<TransferMetaFlags>(0x4000001);
const TransferMetaFlags kPathMetaFlags = static_cast<TransferMetaFlags>(1);
}  // namespace

TextAsset::TextAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_IsValidText(true) {}

TextAsset::~TextAsset()
{
    ThreadedCleanup();
}

bool IsValidUTF8(const char* bytes, size_t length)
{
    const unsigned char* text = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < length)
    {
        unsigned char lead = text[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        int extra;
        uint32_t value;
        uint32_t minimum;
        if ((lead & 0xE0) == 0xC0)
        {
            extra = 1;
            value = lead & 0x1F;
            minimum = 0x80;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            extra = 2;
            value = lead & 0x0F;
            minimum = 0x800;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            extra = 3;
            value = lead & 0x07;
            minimum = 0x10000;
        }
        else
            return false;
        if (length - i <= static_cast<size_t>(extra))
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            unsigned char next = text[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3F);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

bool TextAsset::SetScript(const std::string& script, bool actuallyContainsBinaryData)
{
    // A text that is not UTF-8 used to lose every byte from 127 up unless the
    // caller flagged it as binary; that corrupted Latin-1 text and binary data
    // alike, so the bytes are now kept in every case (binary or not).
    (void)actuallyContainsBinaryData;
    if (&script != &m_Script && script != m_Script)
        m_Script = script;
    m_IsValidText = IsValidUTF8(m_Script.data(), m_Script.size());
    return true;
}

void TextAsset::SetScriptDontDirty(const std::string& script)
{
    m_Script = script;
    m_IsValidText = IsValidUTF8(m_Script.data(), m_Script.size());
}

const std::string& TextAsset::GetScriptClassName() const
{
    static const std::string s_Empty;
    return s_Empty;
}

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The contents come before the path in the stored form, although the object
    // declares the path first.
    transfer.Transfer(m_Script, "m_Script", kScriptMetaFlags);
    transfer.Align();
    transfer.Transfer(m_PathName, "m_PathName", kPathMetaFlags);
    transfer.Align();
    if (transfer.IsReading())
        m_IsValidText = IsValidUTF8(m_Script.data(), m_Script.size());
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(TextAsset)

void RegisterClass_TextAsset()
{
    RegisterInitializeClassCallback(kTextAssetClassID, &TextAsset::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_TextAssetRegistration(kTextAssetClassID, RegisterClass_TextAsset);
