#include <QApplication>

#include "app/SignalPipe.h"
#include "app/wiring/ConsoleMain.h"

// The console program: one instance per data folder, the splash, the console.
int main(int argc, char* argv[]) {
    // SIGTERM, SIGINT and SIGHUP wait (blocked) until their handler is in place,
    // so a signal during the toolkit's own start is not a kill: it ends the
    // program the clean way at the first turn of the event loop.
    const velmora::SignalPipe::Deferral deferSignals;
    QApplication app(argc, argv);
    return velmora::runConsoleProgram(deferSignals);
}
