/*
 * Routes sub-program reads through one process-wide function pointer; the release store in the
 * setter pairs with the acquire load in the read, without a lock.
 */
#include "Runtime/GraphicsDevice/Programs/SubProgramAccess.h"

#include <atomic>

namespace
{
    std::atomic<SubProgramReader> gSubProgramReader{nullptr};
}

void SetSubProgramReader(SubProgramReader reader)
{
    gSubProgramReader.store(reader, std::memory_order_release);
}

SubProgramFields ReadSubProgram(const Rizuzev::SubProgram* subProgram)
{
    const SubProgramReader reader = gSubProgramReader.load(std::memory_order_acquire);
    if (subProgram == nullptr || reader == nullptr)
        return SubProgramFields();
    return reader(subProgram);
}
