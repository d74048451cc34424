#pragma once

#include "feature/store/domain/entities/store_model.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class ModalSheet;
class QScrollArea;
class RefreshClock;

namespace store {

class LinkedSection;
class TelegramStoreBodyState;
class TgAppBar;
class UnlinkedSection;

// The chat-bot link page of a store: a collapsing header, then the loading view, a failed load
// with its retry, the not-yet-linked screens or the linked ones. Its holder does the work.
class TelegramStorePage final : public QWidget {
    Q_OBJECT
public:
    // `clock` runs the page's polls and 2 s timers; the event loop's when none.
    explicit TelegramStorePage(StoreModel store, QWidget *parent = nullptr, std::shared_ptr<RefreshClock> clock = nullptr);
    ~TelegramStorePage() override;

    const std::shared_ptr<TelegramStoreBodyState> &holder() const { return holder_; }
    TgAppBar *appBar() const { return appBar_; }
    UnlinkedSection *unlinkedSection() const { return unlinked_; }
    LinkedSection *linkedSection() const { return linked_; }
    QWidget *loadingView() const { return loading_; }
    QWidget *errorView() const { return error_; }
    QScrollArea *scrollArea() const { return scroll_; }
    ModalSheet *categorySheet() const;

    // The disconnect confirmation; "Disconnect" starts the unlinking.
    void confirmUnlink();
    // The category unlink confirmation; "Unlink" removes the category's chat.
    void confirmUnlinkCategory(const QString &key);
    void showCommandsSheet();

private:
    void render();
    void openCategorySheet(const QString &key, const QString &command, const QString &unopenedLink);

    std::shared_ptr<RefreshClock> clock_;
    std::shared_ptr<TelegramStoreBodyState> holder_;
    QScrollArea *scroll_ = nullptr;
    TgAppBar *appBar_ = nullptr;
    QWidget *loading_ = nullptr;
    QWidget *error_ = nullptr;
    UnlinkedSection *unlinked_ = nullptr;
    LinkedSection *linked_ = nullptr;
    QPointer<QWidget> categorySheet_;  // the progress sheet this page opened
};

} // namespace store
