// libjpeg's error record as the JPEG decoder and encoder use it: the library's
// messages go to the engine log ("JPEG: " and the library's text; warnings as
// warnings, fatal errors as errors), and a fatal error jumps back to the jump
// buffer the caller armed instead of ending the process, as the library's own
// exit would. The caller's frame that the jump crosses holds no object with a
// destructor.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "Runtime/Core/Logging/LogAssert.h"

struct JpegErrorRecord
{
    jpeg_error_mgr manager;
    jmp_buf jump;
};

inline void JpegLogMessage(j_common_ptr info, int mode)
{
    char message[JMSG_LENGTH_MAX + 8] = "JPEG: ";
    (*info->err->format_message)(info, message + 6);
    DebugStringToFile(message, 0, __FILE__, __LINE__, mode);
}

inline void JpegOutputMessage(j_common_ptr info)
{
    JpegLogMessage(info, kWarning);
}

inline void JpegErrorExit(j_common_ptr info)
{
    JpegLogMessage(info, kError);
    std::longjmp(reinterpret_cast<JpegErrorRecord*>(info->err)->jump, 1);
}

// The standard error manager with the two routines above.
inline void InstallJpegErrors(JpegErrorRecord& record)
{
    jpeg_std_error(&record.manager);
    record.manager.error_exit = &JpegErrorExit;
    record.manager.output_message = &JpegOutputMessage;
}
