#pragma once

#include "feature/store/domain/entities/store_model.h"

#include <QFrame>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;

namespace store {

// The settings page's card for the chat-bot link: it reads the link status when shown and after
// each return from the chat-bot page, and opens that page. A failed read keeps what it showed.
class TelegramNavTile final : public QFrame {
    Q_OBJECT
public:
    explicit TelegramNavTile(StoreModel store, QWidget *parent = nullptr);

    const StoreModel &store() const { return store_; }
    bool linked() const { return linked_; }
    const std::optional<QString> &chatType() const { return chatType_; }
    QString titleText() const;
    QString subtitleText() const;
    bool hintShown() const;
    QWidget *entry() const { return entry_; }

    QCoro::Task<> checkStatus();
    // Pushes the chat-bot page and reads the status again once it is closed.
    void openPage();

private:
    void render();

    StoreModel store_;
    bool linked_ = false;
    std::optional<QString> chatType_;
    QWidget *entry_ = nullptr;
    QLabel *square_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QWidget *hint_ = nullptr;
};

} // namespace store
