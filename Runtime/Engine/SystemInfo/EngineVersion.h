// The engine's version as start-up prints it and as web requests and the
// hardware report send it. The texts are fixed when the build is configured.
#pragma once

// "Initialize engine version: %s" prints this: the release, then twelve hex
// digits of the source revision in parentheses.
const char* GetEngineVersionText();
// The release number alone, without the source revision.
const char* GetEngineReleaseText();
