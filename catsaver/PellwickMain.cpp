// Pellwick, the catalogue save server: rewrites single lines of the catalogue on
// behalf of the console, which talks to it over standard input and output.
#include <QCoreApplication>
#include <cstdio>

#include "catsaver/Catalog.h"
#include "catsaver/PellwickServer.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Pellwick"));
    velmora::pellwick::Catalog catalog;
    velmora::pellwick::PellwickServer server(0, 1, catalog);
    // For tests only: requests stay unread in the pipe until a release signal.
    if (qEnvironmentVariableIsSet("VELMORA_PELLWICK_HOLD_INPUT")) server.holdInputUntilSignal();
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "pellwick: %s\n", qPrintable(error));
        return 1;
    }
    return app.exec();
}
