#pragma once

// Parts of this feature that have not landed yet: each names itself and says so.

#include "core/i18n/i18n.h"
#include "feature/store/domain/entities/store_model.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace store {

// The chat-bot status tile of the settings page; it is given the store record it will hand on.
class TelegramNavTile final : public QWidget {
    Q_OBJECT
public:
    explicit TelegramNavTile(StoreModel store, QWidget *parent = nullptr) : QWidget(parent), store_(std::move(store)) {
        setObjectName(QStringLiteral("TelegramNavTile"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 12, 16, 12);
        auto *title = new QLabel(i18n(QStringLiteral("store.telegram_title")), this);
        title->setStyleSheet(QStringLiteral("font-weight: 600;"));
        column->addWidget(title);
        auto *note = new QLabel(i18n(QStringLiteral("placeholder.comesLater")), this);
        note->setWordWrap(true);
        column->addWidget(note);
    }
    const StoreModel &store() const { return store_; }

private:
    StoreModel store_;
};

} // namespace store
