#pragma once

#include "feature/pos/printing/printer_config.h"
#include "feature/pos/printing/receipt_template_entity.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pos {

// A named, stored printer set-up. The configuration's profile field is the profile's kind; one
// profile of each kind is the default.
struct PrinterProfileEntity {
    QString id;
    QString name;
    PrinterConfig config;
    ReceiptTemplateEntity receiptTemplate;
    bool isDefault = false;
    QDateTime createdAt; // local time; the sort key of every list
    QDateTime updatedAt;

    // A new profile with a fresh id and the default template, not default, created now.
    static PrinterProfileEntity create(PrinterConfig config, QString name);
    // Unique within the process: microseconds since the epoch, "-", a rising counter.
    static QString newId();

    struct Changes {
        std::optional<QString> id{};
        std::optional<QString> name{};
        std::optional<PrinterConfig> config{};
        std::optional<ReceiptTemplateEntity> receiptTemplate{};
        std::optional<bool> isDefault{};
        std::optional<QDateTime> createdAt{};
        std::optional<QDateTime> updatedAt{};
    };
    PrinterProfileEntity copyWith(const Changes &changes) const;

    PrinterProfile kind() const { return config.profile; }

    bool operator==(const PrinterProfileEntity &) const = default;
};

} // namespace pos
