#pragma once

#include <QString>
#include <QUrl>

// Settings of the installation (not user preferences). Defaults point at the local stand-in;
// a config file and ORVANE_* environment variables override them. No secret lives in code.
struct AppConfig {
    QUrl apiBaseUrl;             // absolute, ends in "/api/v1/"
    QString appToken;            // bearer sent without a session and by calls that ask for it
    QUrl addressSearchUrl;
    QUrl mapTileUrl;             // a template with {z}/{x}/{y}
    QString packageId;           // names the application to outside services (the tiles' User-Agent)
    QUrl locationSettingsUrl;    // the system's location settings page; empty: none to open
    QString defaultPrinterAddress;
    QString chatBotName;
    QUrl chatWebLinkBase;         // the messenger's public web links: "<base>/<bot>?startgroup=<value>"
    QString invoiceSenderName;    // the shop on invoices and their documents' producer
    QString invoiceSenderPhones;  // one or more numbers separated by "/" or ","

    // Defaults, then the file (ORVANE_CONFIG or <config dir>/orvane_inventory/config.json), then the environment.
    // Address search, map tiles and chat web links that neither names sit beside the API base.
    static AppConfig load();
    static AppConfig defaults();
    // The WebSocket origin of the API: ws/wss, host 0.0.0.0 read as 127.0.0.1, a default port
    // left out, path "/".
    QUrl realtimeOrigin() const;
};
