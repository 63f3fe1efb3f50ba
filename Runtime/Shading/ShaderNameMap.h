// Finding shaders by the names shaders use for each other (fallbacks, use
// passes, dependencies): a baked shader searches only its own dependency list;
// any other asks the global name map and records what it found.
#pragma once

#include <string>

#include "Runtime/Shading/Shader.h"

// Former shader names are accepted. A shader found whose runtime shader was
// dropped is parsed again first (so a look-up may parse other shaders while
// one is being parsed). Null when nothing is found.
Shader* FindRizuzevShader(const std::string& name, Shader::Dependencies& dependencies, bool restrictToDependencies);
