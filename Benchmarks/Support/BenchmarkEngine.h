// The engine brought up the way the player brings it up before its first
// scene, once per process: the file system, the classes, the message
// identifiers, the manager context, the class initialisers (which register
// the message handlers), then the handler tables.
#pragma once

void StartBenchmarkEngine();
