#include "support/standin_fixture.h"

#include <stdexcept>

namespace testing_support {

StandinServer::StandinServer(Options options) {
    if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary folder for the stand-in");
    standin::ServerOptions serverOptions;
    serverOptions.databasePath = databasePath();
    serverOptions.appToken = options.appToken;
    serverOptions.accessTtlSeconds = options.accessTtlSeconds;
    serverOptions.testRoutes = options.testRoutes;
    server_ = std::make_unique<standin::MarketplaceServer>(serverOptions);
    QString error;
    if (!server_->start(&error)) throw std::runtime_error(("stand-in did not start: " + error).toStdString());
}

StandinServer::~StandinServer() = default;

QString StandinServer::databasePath() const { return dir_.filePath(QStringLiteral("standin.sqlite")); }

} // namespace testing_support
