#include <QApplication>
#include <QGuiApplication>
#include <QSessionManager>

#include "app/Program.h"
#include "app/wiring/ServiceFactories.h"
#include "app/SignalPipe.h"

// The console program: one instance per data folder, the splash, the console.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setQuitOnLastWindowClosed(false);  // the shut-down ends the program itself

    velmora::ProgramServices services = velmora::ProgramServices::standard();
    velmora::addStandardFactories(services);
    velmora::Program program(app.arguments().mid(1), services);

    // A session that ends (signal or logout) runs the shut-down without the question.
    velmora::SignalPipe signalPipe;
    QObject::connect(&signalPipe, &velmora::SignalPipe::sessionEnding, &program, [&program](int) { program.endSession(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &program,
                     [&program](QSessionManager&) { program.endSession(); });

    const int code = program.Main();
    if (program.ended()) return code;
    return app.exec();
}
