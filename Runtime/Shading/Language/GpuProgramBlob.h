// Compiled GPU program blobs: a sub-program's code with its keywords, vertex
// channel bindings, parameters grouped by constant buffer and resources, in
// little-endian binary form (magic 0x0C02B50A). Loading one fills the same
// record a textual sub-program block fills.
#pragma once

namespace Rizuzev
{
    struct ParserSubProgram;

    // A new record from the bytes [begin, end) (the caller owns it), or null when
    // the blob has the wrong magic or ends before its last item.
    ParserSubProgram* LoadGpuProgramFromData(const unsigned char* begin, const unsigned char* end);
}
