#include <QApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <cstdio>

#include "app/Program.h"
#include "app/wiring/ServiceFactories.h"
#include "app/SignalPipe.h"

// The console program: one instance per data folder, the splash, the console.
int main(int argc, char* argv[]) {
    // SIGTERM, SIGINT and SIGHUP wait (blocked) until their handler is in place,
    // so a signal during the toolkit's own start is not a kill: it ends the
    // program the clean way at the first turn of the event loop.
    const velmora::SignalPipe::Deferral deferSignals;
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setQuitOnLastWindowClosed(false);  // the shut-down ends the program itself

    velmora::ProgramServices services = velmora::ProgramServices::standard();
    velmora::addStandardFactories(services);
    // VELMORA_TRACE_STARTUP=1 prints each start-up and shut-down step on stderr,
    // to see where a start hangs or to act at a chosen moment.
    if (qEnvironmentVariableIntValue("VELMORA_TRACE_STARTUP") == 1) {
        auto trace = [](const QString& step) {
            std::fprintf(stderr, "velmora: %s\n", qPrintable(step));
            std::fflush(stderr);
        };
        services.splashStatusSeen = trace;
        services.lifeStepSeen = trace;
    }
    velmora::Program program(app.arguments().mid(1), services);

    // A session that ends (signal or logout) runs the shut-down without the question.
    velmora::SignalPipe signalPipe;
    QObject::connect(&signalPipe, &velmora::SignalPipe::sessionEnding, &program, [&program](int) { program.endSession(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &program,
                     [&program](QSessionManager&) { program.endSession(); });
    deferSignals.release();

    int code = program.Main();
    if (!program.ended()) code = app.exec();
    // The shut-down has run: a signal during the last clean-up has nothing left
    // to end and must not kill the process half-way.
    velmora::SignalPipe::ignoreFromNowOn();
    return code;
}
