// A vestigial asset (class 109) of a program text: stored as a plain text asset,
// never made by the player itself.
#pragma once

#include <string>

#include "Runtime/Mono/Assets/TextAsset.h"

class CGProgram : public TextAsset
{
    VEZOD_DECLARE_OBJECT_CLASS(CGProgram, TextAsset)

public:
    CGProgram(MemLabelId label, ObjectCreationMode mode);
    ~CGProgram() override;

    // Stores the text; the script class name becomes its last path component.
    void SetCGProgram(const std::string& text);
    const std::string& GetCGProgram() const { return m_CGProgram; }
    const std::string& GetScriptClassName() const override { return m_ScriptClassName; }

protected:
    void ThreadedCleanup() {}

private:
    std::string m_CGProgram;
    std::string m_ScriptClassName;
};
