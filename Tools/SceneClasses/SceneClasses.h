// The engine's classes for the scene builders of the tests, tools and
// benchmarks, set up once per process whichever builder asks first.
#pragma once

// Registers every linked class, builds the class tables and the message
// identifiers, fills the manager context's classes and runs every class's
// initialiser: once per process. A builder that did this again would register
// each class twice and initialise the physics class a second time, whose kit
// refuses a second foundation and left the physics class without its SDK
// (every physics scene made afterwards found no colliders).
void EnsureSceneClasses();
