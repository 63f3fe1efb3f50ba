// Descriptions the demo builder must refuse, checked without a builder process
// for each where its reader alone refuses them.
#pragma once

#include <string>

class PlayerBundle;

// Writes the description to "bad.txt" in the bundle's root and expects the
// builder to refuse it with the reason among its errors and no data folder
// written. The command reads the whole description before it starts the engine
// or writes a file, and exits 1 with its reader's reasons when the reader
// refuses it: such a description is read in this process (a builder process
// took a sixth of a second under AddressSanitizer, most of it its start-up and
// leak check). With runTheCommand, and for a description the reader lets
// through to the writer's own checks, the command runs: its exit status, its
// error output (the reader's very lines) and the missing "mainData" are
// checked. True when the command ran.
bool ExpectTheDemoBuilderRefuses(const PlayerBundle& bundle, const std::string& description, const std::string& reason, bool runTheCommand);
