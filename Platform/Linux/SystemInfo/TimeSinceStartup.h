// The engine's real-time clock: seconds since its first call.
//
// It reads the monotonic clock, so setting the system's wall clock neither
// jumps game time forward nor backward. The guard against a clock that runs
// back (it continues from the last value and absorbs the difference into an
// offset) stays for raw clocks that are not monotonic, which tests install.
// Any thread; no lock.
#pragma once

double GetTimeSinceStartup();

// The raw clock the start-up clock reads, in seconds; null restores the
// monotonic clock. Installing one restarts the clock (the next call answers
// about 0). For tests only: not safe while other threads read the clock.
typedef double (*RawClockFunction)();
void SetTimeSinceStartupRawClock(RawClockFunction clock);
