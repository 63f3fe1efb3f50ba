#include "Runtime/RenderLoops/ShaderReplacement.h"

#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Shader.h"

int CalculateSubShaderIndexToUse(Shader* shader, Shader* replacement, int tagID, int tagValue)
{
    if (replacement == nullptr)
        return shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    if (tagID < 0)
        return 0;
    if (tagValue < 0 && shader != nullptr && shader->GetRizuzevShader() != nullptr)
        tagValue = shader->GetRizuzevShader()->GetTag(tagID, true);
    if (tagValue < 0)
        return -1;
    return replacement->GetSubShaderWithTagValue(tagID, tagValue);
}
