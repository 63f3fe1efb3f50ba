// A block of text or raw bytes stored as an asset (class 49), and the base of the
// script assets, whose source-text slot it provides.
#pragma once

#include <string>

#include "Runtime/Objects/NamedObject.h"

class TextAsset : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(TextAsset, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    TextAsset(MemLabelId label, ObjectCreationMode mode);
    ~TextAsset() override;

    void AwakeFromLoad(AwakeFromLoadMode) override {}

    // Stores the contents. Every byte is kept: text that is not valid UTF-8 is
    // stored as it came, so binary data survives even when the caller forgot to
    // say that it is binary. Answers true.
    virtual bool SetScript(const std::string& script, bool actuallyContainsBinaryData);
    virtual bool SetScript(const std::string& script) { return SetScript(script, false); }
    // The class name of the script the asset holds; a plain text asset holds none
    // (one shared empty string).
    virtual const std::string& GetScriptClassName() const;

    // Whether the contents last set are well-formed UTF-8, which a managed string
    // can be made of without loss; tested natively when they are set.
    bool IsValidText() const { return m_IsValidText; }

    void SetScriptDontDirty(const std::string& script);
    const std::string& GetScript() const { return m_Script; }
    const std::string& GetPathName() const { return m_PathName; }
    void SetPathName(const std::string& path) { m_PathName = path; }

protected:
    void ThreadedCleanup() {}

private:
    std::string m_PathName;
    std::string m_Script;
    bool m_IsValidText;
};

// True for well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF); zero bytes are valid characters.
bool IsValidUTF8(const char* bytes, size_t length);
