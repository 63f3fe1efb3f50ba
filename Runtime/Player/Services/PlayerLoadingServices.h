// The player's answers to the loading pipeline (input, scene unloading, video,
// particles, the quality level, time, the wait step), installed while the
// engine runs.
#pragma once

void InstallPlayerLoadingServices();
