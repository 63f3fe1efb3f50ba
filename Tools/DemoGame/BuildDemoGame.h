#pragma once

#include <string>

// The demo builder as a library: the vezod-build-demo command, and its
// description reader alone, for callers that check many descriptions without
// a process (and, in the sanitizer builds, a leak check at its exit) for each.

// vezod-build-demo DESCRIPTION DATA_FOLDER: 0 when the data folder is written,
// 1 for a bad description or a write failure, 2 for a bad command line.
int DemoBuilderMain(int argc, char** argv);

// Reads and checks the description as the command does before it starts the
// engine or writes anything. False when the command refuses it there (and so
// exits 1 with nothing written); errors then gets the lines the command prints
// on its error output. Checks that need the written objects (shared local
// identifiers, a GI system's atlas) come later and only the command makes them.
bool ReadDemoDescription(const std::string& path, std::string& errors);
