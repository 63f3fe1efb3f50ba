// What the device layer reads of a pass's sub-program: its GPU program and its
// parameter records. Sub-programs belong to the shader code, which installs the
// reader; until it does, every sub-program reads as having neither, so a pass
// set through SetShadersMainThread binds no program.
#pragma once

class GpuProgram;
class GpuProgramParameters;

namespace Rizuzev
{
    class SubProgram;
}

struct SubProgramFields
{
    GpuProgram* program = nullptr;
    GpuProgramParameters* params = nullptr;
};

typedef SubProgramFields (*SubProgramReader)(const Rizuzev::SubProgram* subProgram);
// Null restores the reader that answers nothing.
void SetSubProgramReader(SubProgramReader reader);
// Nothing for a null sub-program.
SubProgramFields ReadSubProgram(const Rizuzev::SubProgram* subProgram);
