#pragma once
#include <functional>

#include "app/SignalPipe.h"

namespace velmora {

class Program;

// The console program's run, on the QApplication that exists already: the real
// services, the signal handling and the event loop. `deferral` holds SIGTERM,
// SIGINT and SIGHUP back until their handler is in place. `onStarted`, when
// given, runs once the console's first activation is done (a program that
// drives the console, as the tests' child copy does). Returns the exit code.
int runConsoleProgram(const SignalPipe::Deferral& deferral, const std::function<void(Program&)>& onStarted = {});

}  // namespace velmora
