// Whether a debugger (or any other tracer) is attached to this process.
#pragma once

// Asked once; the answer is kept for the life of the process.
bool IsDebuggerPresent();
