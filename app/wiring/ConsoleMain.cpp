#include "app/wiring/ConsoleMain.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>
#include <cstdio>

#include "app/Program.h"
#include "app/wiring/ServiceFactories.h"

namespace velmora {

int runConsoleProgram(const SignalPipe::Deferral& deferral, const std::function<void(Program&)>& onStarted) {
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setQuitOnLastWindowClosed(false);  // the shut-down ends the program itself

    ProgramServices services = ProgramServices::standard();
    addStandardFactories(services);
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
    Program* started = nullptr;
    if (onStarted) {
        services.lifeStepSeen = [trace = services.lifeStepSeen, onStarted, &started](const QString& step) {
            if (trace) trace(step);
            // Run from the event loop, not inside the activation that reports it.
            if (step == QLatin1String("started") && started)
                QTimer::singleShot(0, started, [onStarted, &started] { onStarted(*started); });
        };
    }
    Program program(QApplication::arguments().mid(1), services);
    started = &program;

    // A session that ends (signal or logout) runs the shut-down without the question.
    SignalPipe signalPipe;
    QObject::connect(&signalPipe, &SignalPipe::sessionEnding, &program, [&program](int) { program.endSession(); });
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &program,
                     [&program](QSessionManager&) { program.endSession(); });
    deferral.release();

    int code = program.Main();
    if (!program.ended()) code = QApplication::exec();
    // The shut-down has run: a signal during the last clean-up has nothing left
    // to end and must not kill the process half-way.
    SignalPipe::ignoreFromNowOn();
    return code;
}

}  // namespace velmora
