// Rows a benchmark binary leaves out of its default run, a sweep that takes
// far longer than the rows the comparisons need, and registers only when it
// is started with --full_set. The option is read (and taken out of the
// arguments) by the benchmark main before Google Benchmark reads the rest.
#pragma once

// A static instance adds its function to the rows registered for --full_set.
struct FullSetRows
{
    explicit FullSetRows(void (*registerRows)());
};

// Called by the benchmark main: removes --full_set from the arguments and,
// when it was there, runs every FullSetRows function.
void RegisterFullSetRowsIfAsked(int* argc, char** argv);
