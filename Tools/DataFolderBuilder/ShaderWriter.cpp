/*
 * Reads shader texts from a folder and stores them as shader objects under fixed identifiers. For
 * an entry of its table, AddBuiltinShaders reads the text, wraps it in a temporary Shader, lets
 * the writer serialize that and destroys it again. The first failure ends the run with a reason in
 * error; shaders added before it stay in the writer.
 */
#include "Tools/DataFolderBuilder/ShaderWriter.h"

#include <fstream>
#include <sstream>

#include "Runtime/Objects/Object.h"
#include "Runtime/Shading/Shader.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

// Null when no object can be produced; otherwise the caller destroys the result, as
// AddBuiltinShaders does.
Shader* MakeShaderAsset(const std::string& text, const std::string& name, int instanceID)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, instanceID, kMemBaseObject, kCreateObjectDefault));
    if (shader == nullptr)
        return nullptr;
    shader->Reset();
    shader->SetName(name.c_str());
    shader->SetScriptDontDirty(text);
    return shader;
}

bool ReadShaderFile(const std::string& path, std::string& text, std::string& error)
{
    // Binary mode keeps line endings as stored on platforms that translate them in text mode.
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream contents;
    // An empty file inserts nothing and sets the fail bit of contents, but str() still answers an
    // empty string, so the file counts as read.
    contents << file.rdbuf();
    text = contents.str();
    return true;
}

bool AddBuiltinShaders(SerializedFileWriter& writer, const std::string& folder, std::string& error)
{
    struct Builtin
    {
        const char* fileName;
        int64_t localIdentifier;
    };
    // File names double as object names, extension and subfolder included. The entries need no
    // order, because the writer sorts objects by identifier.
    const Builtin builtins[] = {{"Internal-ErrorShader.shader", 17}, {"Camera-DepthNormalTexture.shader", 62}, {"Internal-Clear.shader", 68},
                                {"Internal-PrePassCollectShadows.shader", 64}, {"Internal-CombineDepthNormals.shader", 65},
                                {"CubeBlend.shader", 10770},           {"CubeCopy.shader", 10771},                  {"CubeBlur.shader", 10772},
                                {"Internal-BlitCopy.shader", 66},
                                // The scripts' immediate-mode lines and shapes.
                                {"Internal-Colored.shader", 69},
                                // The halo and lens-flare materials' shaders.
                                {"Internal-Flare.shader", 102}, {"Internal-Halo.shader", 105},
                                // The text material's shader.
                                {"Font.shader", 10101},
                                // The canvas elements' shader.
                                {"UI/UI-Default.shader", 10760},
                                // The default sprite material's shader.
                                {"Sprites-Default.shader", 10753},
                                // The GUI's: style backgrounds, style text, GUI textures, the scripts' blit.
                                {"Internal-GUITextureClip.shader", 9000}, {"Internal-GUITextureClipText.shader", 9001},
                                {"Internal-GUITexture.shader", 9002}, {"Internal-GUITextureBlit.shader", 9003}};
    for (const Builtin& builtin : builtins)
    {
        std::string text;
        if (!ReadShaderFile(folder + "/" + builtin.fileName, text, error))
            return false;
        Shader* shader = MakeShaderAsset(text, builtin.fileName);
        if (shader == nullptr)
        {
            error = "the shader class is not registered";
            return false;
        }
        writer.AddObject(*shader, builtin.localIdentifier);
        // The writer keeps serialized bytes, not the object, so it can go before the next is made.
        DestroySingleObject(shader);
    }
    return true;
}
