// Shader assets for data folders: shader texts stored as the player's own shader
// class, unparsed (the player parses them for its device when it loads them),
// and the built-in shaders of the resources file under the local identifiers
// the player's built-in resource table gives them.
#pragma once

#include <string>

class SerializedFileWriter;
class Shader;

// A new shader object (kMemBaseObject) holding the text, with the given
// instance ID (a new one for 0; a file's own ID for one its objects refer to);
// the object name is `name`.
Shader* MakeShaderAsset(const std::string& text, const std::string& name, int instanceID = 0);
// The text of a file; false with a reason.
bool ReadShaderFile(const std::string& path, std::string& text, std::string& error);
// Adds "Internal-ErrorShader.shader", "Internal-Clear.shader" and the cube-map
// passes' "CubeBlend.shader", "CubeCopy.shader" and "CubeBlur.shader" read from the
// folder of the engine's built-in shader texts; false with a reason.
bool AddBuiltinShaders(SerializedFileWriter& writer, const std::string& folder, std::string& error);
