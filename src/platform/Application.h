#pragma once

#include <QString>

namespace platform {

// The application object of the program: its title and its one message loop.

QString applicationTitle();
void setApplicationTitle(const QString& title);

// Runs every event already waiting on the GUI thread (timer ticks that are due
// included) and returns. Code that calls it must re-check its own state afterwards:
// any handler of the program may have run meanwhile.
void processMessages();

// Asks the message loop to end after the current event. Works before the loop runs:
// runMessageLoop() then returns at once.
void terminate();
bool terminated();

// Runs the message loop until terminate(); returns the exit code.
int runMessageLoop();

// How long a tool-tip stays up, in milliseconds.
void setHintHidePause(int msecs);

// Tests run several programs' lifetimes in one process.
void resetTerminatedForTests();

} // namespace platform
