// Quitting by signal, in batch mode and in a window alike.
//
// SIGTERM and SIGINT ask the player to quit: the handler only records the
// signal, and after the frame the player takes it and quits the normal way
// (scripts hear OnApplicationQuit and may refuse). A script stuck in an
// endless loop never lets the frame end, so a watchdog thread ends the process
// at once, with exit code 128 + the signal after flushing the log, when a
// second SIGTERM or SIGINT comes, or when the frame has not taken the first
// one 5 seconds after it came. Signals within a tenth of a second of the first
// count as that one (some tools deliver one request twice).
//
// SIGQUIT belongs to the managed runtime, which prints its thread dump and then
// hands the signal on to the handler that was there before it: the player puts
// a handler there that does nothing, so the player goes on after the dump even
// when it was started with SIGQUIT ignored (as background jobs are), where
// handing on would call the "ignore" disposition as a function.
#pragma once

// Once per process, before the managed runtime starts.
void InstallQuitSignals();
// Main thread, after a frame (and, in a window, after every wait for events,
// since a paused player gets no frames): the quit signal that came since the
// last call, or 0. Taking a signal tells the watchdog the frame has ended.
int TakeQuitSignal();
// The grace period of a first signal, in seconds.
constexpr double kQuitSignalGraceSeconds = 5.0;
