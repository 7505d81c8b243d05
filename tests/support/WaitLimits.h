#pragma once
// How long a test waits for a process it started, or for a program to get ready, before it gives
// up. A wait ends as soon as what it waits for happens, so the limit costs nothing while all goes
// well; it lies far beyond anything the tests wait for on an idle machine, so that a machine ten
// times slower under load still passes. The test's own time limit stays the bound of the whole.

namespace testsupport {

inline constexpr int kGenerousWaitMs = 10 * 60 * 1000;

// The quiet limit a test gives the users' database worker when it wants the worker ended for
// silence. Unlike a wait, this limit is always spent in full, so it cannot be generous; but it
// must cover the worker's quiet start (a Java runtime, the database opened, a planted trigger
// compiled), which takes a few seconds on an idle machine and ten times that on a loaded one.
inline constexpr int kWorkerQuietLimitMs = 60 * 1000;

}  // namespace testsupport
