/*
 * Starts the marketplace server from the command line, with an optional sink for raw printer jobs
 * beside it. The options are parsed and checked first, then copied into ServerOptions, and the
 * server is started before the printer sink. Both then work from the Qt event loop that main()
 * enters last. The exit code is 2 for bad options and 1 when either listener cannot start.
 */
#include "marketplace_server.h"
#include "printer_sink.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <memory>

int main(int argc, char **argv) {
    // The application object has to exist before the parser processes its arguments and before the
    // event loop runs. Declared first, it is also destroyed last, after the server and the sink.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("marketplace-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in of the marketplace server (127.0.0.1 only)."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption database(QStringLiteral("database"),
                                      QStringLiteral("SQLite file; a new file is seeded with demo data."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption appToken(QStringLiteral("app-token"),
                                      QStringLiteral("Application token to accept (default: $ORVANE_APP_TOKEN, "
                                                     "else the stand-in's own value)."),
                                      QStringLiteral("TEXT"));
    const QCommandLineOption accessTtl(QStringLiteral("access-ttl"),
                                       QStringLiteral("Lifetime of access tokens in seconds."),
                                       QStringLiteral("SECONDS"), QStringLiteral("900"));
    const QCommandLineOption logCodes(QStringLiteral("log-codes"),
                                      QStringLiteral("Print one-time codes (demo convenience)."));
    const QCommandLineOption testRoutes(QStringLiteral("test-routes"),
                                        QStringLiteral("Serve the scripted test routes (test/status, test/notify)."));
    const QCommandLineOption printerPort(QStringLiteral("printer-port"),
                                         QStringLiteral("Also accept raw printer jobs on this port of 127.0.0.1."),
                                         QStringLiteral("port"));
    const QCommandLineOption printerOutput(QStringLiteral("printer-output"),
                                           QStringLiteral("File the printer jobs are appended to."),
                                           QStringLiteral("file"), QStringLiteral("printer-jobs.bin"));
    // The count takes effect only while a database is being seeded; one that already carries the
    // seeded mark keeps its products.
    const QCommandLineOption posProducts(QStringLiteral("pos-products"),
                                         QStringLiteral("Seed a new database with this many generated products for "
                                                        "PP01 in place of its demo catalogue."),
                                         QStringLiteral("N"), QStringLiteral("0"));
    parser.addOptions({port, database, appToken, accessTtl, logCodes, testRoutes, printerPort, printerOutput, posProducts});
    // Prints the help or an error for an unknown option and ends the process itself, so the code
    // below sees only options that parsed.
    parser.process(app);

    // A failed conversion gives 0, which is a valid port and a valid product count, so each number
    // needs its own flag: `--port abc` would otherwise pass as "any free port". A negative port
    // fails here too, as toUInt() doesn't accept it.
    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    bool ttlOk = false;
    const int ttl = parser.value(accessTtl).toInt(&ttlOk);
    bool productsOk = false;
    const int productCount = parser.value(posProducts).toInt(&productsOk);
    // Option errors are caught before the server object is made, so a bad command line doesn't
    // create or seed a database file.
    if (!portOk || portNumber > 65535 || !ttlOk || ttl < 1 || !productsOk || productCount < 0 ||
        productCount > 9999999 || parser.value(database).isEmpty()) {
        std::fprintf(stderr, "marketplace-standin: --database FILE is required; --port 0..65535; --access-ttl >= 1; "
                             "--pos-products 0..9999999\n");
        return 2;
    }

    standin::ServerOptions options;
    options.databasePath = parser.value(database);
    options.port = static_cast<quint16>(portNumber);
    options.appToken = parser.value(appToken).trimmed();  // empty: the default
    options.accessTtlSeconds = ttl;
    options.logCodes = parser.isSet(logCodes);
    options.testRoutes = parser.isSet(testRoutes);
    options.posProductCount = productCount;

    // The server lives on main()'s stack and so stays in place until the event loop has returned.
    standin::MarketplaceServer server(options);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "[Standin] cannot start: %s\n", qPrintable(error));
        return 1;
    }
    // The port is asked of the server rather than taken from the option, because with `--port 0`
    // the number isn't known until it listens.
    std::printf("[Standin] listening on http://127.0.0.1:%u/api/v1/\n", unsigned(server.port()));
    // Output to a pipe or file is normally buffered in full; without the flush, a program that
    // started this one and waits for the address would not see the line while the server runs.
    std::fflush(stdout);

    // Declared outside the block so that the sink outlives it and keeps accepting jobs during
    // app.exec(); it stays null when no printer port was given.
    std::unique_ptr<standin::PrinterSink> printer;
    if (parser.isSet(printerPort)) {
        bool printerPortOk = false;
        const uint printerPortNumber = parser.value(printerPort).toUInt(&printerPortOk);
        printer = std::make_unique<standin::PrinterSink>(parser.value(printerOutput));
        // The checks run left to right, so start() is called only with a number that fits in 16
        // bits; the cast would otherwise turn 65537 into port 1.
        if (!printerPortOk || printerPortNumber > 65535 ||
            !printer->start(static_cast<quint16>(printerPortNumber), &error)) {
            std::fprintf(stderr, "[Printer] cannot start: %s\n", qPrintable(printerPortOk ? error : QStringLiteral("bad port")));
            return 1;
        }
        std::printf("[Printer] accepting jobs on 127.0.0.1:%u into %s\n", unsigned(printer->serverPort()),
                    qPrintable(printer->outputPath()));
        std::fflush(stdout);
    }
    // Blocks here until the application quits; the sink is then destroyed first, the server after
    // it.
    return app.exec();
}
