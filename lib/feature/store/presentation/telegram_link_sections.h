/*
 * Declares the widgets for linking a store to a chat-bot group and for managing that link
 * afterwards: a header, one section for each of the two link states, and the sheets and cards they
 * need. UnlinkedSection and LinkedSection both take the same kind of shared TelegramStoreBodyState
 * and RefreshClock at construction, and both receive new state as a TelegramStoreView through
 * apply(). The getters return raw pointers to inner widgets, which callers may use but must not
 * delete. Choices that belong to the owner, such as going back, cancelling or confirming an
 * unlink, leave through std::function callbacks.
 */
#pragma once

#include "feature/store/presentation/telegram_store_state.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class CustomTextField;
class NumberInput;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class RefreshClock;

namespace store {

class OrderActionsPreviewCard;
class TelegramStoreBodyState;

// An icon and a small bold capitalised label over each section of the chat-bot page.
class TgSectionLabel final : public QWidget {
public:
    TgSectionLabel(QChar glyph, const QString &text, QWidget *parent = nullptr);
};

// The page's collapsing header: back arrow and title over the link's status.
class TgAppBar final : public QWidget {
    Q_OBJECT
public:
    explicit TgAppBar(std::function<void()> onBack, QWidget *parent = nullptr);
    void apply(bool linked, const std::optional<QString> &chatType);
    QString statusText() const;
    QString lineText() const;
    QAbstractButton *backButton() const { return back_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QAbstractButton *back_ = nullptr;
    QWidget *hero_ = nullptr;
    QLabel *circle_ = nullptr;
    QLabel *badge_ = nullptr;
    QLabel *status_ = nullptr;
    QLabel *line_ = nullptr;
};

// The link-ready card: the command with its 2 s copied look, the add-bot, check and cancel actions.
class GroupLinkReadyCard final : public QFrame {
    Q_OBJECT
public:
    GroupLinkReadyCard(QString link, QString command, std::shared_ptr<TelegramStoreBodyState> holder,
                       std::shared_ptr<RefreshClock> clock, QWidget *parent = nullptr);
    ~GroupLinkReadyCard() override;
    const QString &link() const { return link_; }
    bool copied() const { return copied_; }
    void copyLinkCommand();
    QPushButton *addBotButton() const { return addBot_; }
    QPushButton *copyButton() const { return copy_; }
    QPushButton *checkButton() const { return check_; }
    QPushButton *cancelButton() const { return cancel_; }
    QWidget *commandBox() const { return commandBox_; }
    // The messenger did not open for this link: the link is offered to copy.
    void setUnopened(bool unopened);
    QWidget *unopenedBox() const { return unopened_; }

private:
    void renderCopied();

    QString link_;
    QString command_;
    std::shared_ptr<RefreshClock> clock_;
    bool copied_ = false;
    int copiedTimer_ = 0;
    QPushButton *addBot_ = nullptr;
    QPushButton *copy_ = nullptr;
    QPushButton *check_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QFrame *commandBox_ = nullptr;
    QLabel *commandIcon_ = nullptr;
    QFrame *unopened_ = nullptr;
};

// What the page shows while the store is not linked.
class UnlinkedSection final : public QWidget {
    Q_OBJECT
public:
    UnlinkedSection(std::shared_ptr<TelegramStoreBodyState> holder, std::shared_ptr<RefreshClock> clock, QWidget *parent = nullptr);
    void apply(const TelegramStoreView &view);

    QPushButton *generateButton() const { return generate_; }
    GroupLinkReadyCard *readyCard() const { return card_; }
    CustomTextField *chatIdField() const { return chatId_; }
    QPushButton *verifyButton() const { return verify_; }
    QPushButton *linkButton() const { return link_; }
    QWidget *verifiedBox() const { return verifiedBox_; }
    QLabel *verifiedTitle() const { return verifiedTitle_; }
    QLabel *verifiedDetail() const { return verifiedDetail_; }
    QLabel *errorLabel() const { return error_; }
    QLabel *verifiedMark() const { return verifiedMark_; }
    QLabel *chatIdMessage() const { return chatIdMessage_; }

private:
    std::shared_ptr<TelegramStoreBodyState> holder_;
    std::shared_ptr<RefreshClock> clock_;
    QVBoxLayout *flow_ = nullptr;
    QPushButton *generate_ = nullptr;
    // QPointer turns null by itself when the card is destroyed, so readyCard() can return null and
    // callers must check it before use.
    QPointer<GroupLinkReadyCard> card_;
    QLabel *error_ = nullptr;
    CustomTextField *chatId_ = nullptr;
    NumberInput *chatIdInput_ = nullptr;
    QLabel *chatIdMessage_ = nullptr;
    QLabel *verifiedMark_ = nullptr;
    QPushButton *verify_ = nullptr;
    QPushButton *link_ = nullptr;
    QWidget *verifiedBox_ = nullptr;
    QLabel *verifiedTitle_ = nullptr;
    QLabel *verifiedDetail_ = nullptr;
};

// The bottom sheet's content while a category group is being linked.
class CategoryLinkProgressSheet final : public QWidget {
    Q_OBJECT
public:
    // `unopenedLink`: the bot link the messenger could not be opened with, else empty.
    CategoryLinkProgressSheet(const QString &label, const QString &command, const QString &unopenedLink, std::function<void()> onCancel,
                              QWidget *parent = nullptr);
    QPushButton *cancelButton() const { return cancel_; }
    QWidget *commandStrip() const { return strip_; }

private:
    QPushButton *cancel_ = nullptr;
    QWidget *strip_ = nullptr;
};

// One category row of the separate channels card.
struct TgChannelRowParts {
    QLabel *status = nullptr;
    // Set on row 0 alone, the primary chat, which has no buttons of its own; null on the two
    // category rows.
    QWidget *lock = nullptr;
    // This ring and the three buttons below exist on rows 1 and 2 and stay null on row 0, so test
    // for row 0 before touching them.
    QWidget *busy = nullptr;
    QPushButton *replace = nullptr;
    QPushButton *unlink = nullptr;
    QPushButton *generate = nullptr;
    QLabel *dot = nullptr;
};

// What the page shows once the store is linked.
class LinkedSection final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> confirmUnlink;
        // The key is the category's wire name, "order" or "low_stock", the same one that is passed
        // to linkCategoryChat().
        std::function<void(const QString &key)> confirmUnlinkCategory;
        std::function<void()> showCommands;
    };
    // The holder and the actions are kept as members, while the clock is moved on to the preview
    // card and not stored here.
    LinkedSection(std::shared_ptr<TelegramStoreBodyState> holder, std::shared_ptr<RefreshClock> clock, Actions actions,
                  QWidget *parent = nullptr);
    void apply(const TelegramStoreView &view);

    QLabel *channelType() const { return channelType_; }
    QLabel *channelChatId() const { return channelChatId_; }
    // A two-way choice: a mode other than allInOne gives the separate chip, so a third routing
    // mode would need its own case here.
    QPushButton *routingChip(TgRoutingMode mode) const { return mode == TgRoutingMode::allInOne ? allInOne_ : separate_; }
    QWidget *separateCard() const { return separateCard_; }
    // The index must be 0 to 2, as nothing checks it.
    const TgChannelRowParts &row(int index) const { return rows_[index]; }  // 0 POS sale, 1 order, 2 low stock
    // The order differs from row(): index 1 is low stock here but orders there, and POS sale is 2
    // here but 0 there. Don't carry an index from one to the other.
    QCheckBox *alertSwitch(int index) const { return switches_[index]; }   // new orders, low stock, POS sale
    QPushButton *languageChip(const QString &code) const;
    QWidget *testEntry() const { return testEntry_; }
    QLabel *testSubtitle() const { return testSubtitle_; }
    QWidget *botEntry() const { return botEntry_; }
    QWidget *commandsEntry() const { return commandsEntry_; }
    QPushButton *disconnectButton() const { return disconnect_; }
    QLabel *errorLabel() const { return error_; }
    OrderActionsPreviewCard *previewCard() const { return preview_; }

private:
    // Shared ownership: the state object lives at least as long as this section, while the click
    // handlers hold weak pointers to it.
    std::shared_ptr<TelegramStoreBodyState> holder_;
    // Each callback may be left empty; the handlers test it before the call, and the click then
    // does nothing.
    Actions actions_;
    QLabel *channelType_ = nullptr;
    QLabel *channelChatId_ = nullptr;
    QPushButton *allInOne_ = nullptr;
    QPushButton *separate_ = nullptr;
    QWidget *separateCard_ = nullptr;
    // The constructor fills these three entries in display order and apply() walks them by the
    // same index, so the size and both loops have to change together.
    TgChannelRowParts rows_[3];
    QCheckBox *switches_[3] = {};
    QPushButton *km_ = nullptr;
    QPushButton *en_ = nullptr;
    QWidget *botEntry_ = nullptr;
    QWidget *testEntry_ = nullptr;
    QLabel *testSubtitle_ = nullptr;
    // This and testChevron_ are filled in by the tile helper through out-parameters; apply() shows
    // one of the two at a time.
    QWidget *testBusy_ = nullptr;
    QWidget *testChevron_ = nullptr;
    QWidget *commandsEntry_ = nullptr;
    QPushButton *disconnect_ = nullptr;
    QLabel *error_ = nullptr;
    OrderActionsPreviewCard *preview_ = nullptr;
};

// The five bot commands, each copied on a tap.
class BotCommandsSheet final : public QWidget {
    Q_OBJECT
public:
    explicit BotCommandsSheet(QWidget *parent = nullptr);
    QList<QWidget *> entries() const { return entries_; }

private:
    QList<QWidget *> entries_;
};

} // namespace store
