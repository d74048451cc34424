#pragma once

#include "feature/auth/domain/store_info.h"

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QVariantAnimation;

namespace auth {

class AuthBloc;
class AuthPrimaryButton;

// The small rounded status text of a store: green for "active", red for "suspended", grey
// otherwise.
class MiniStatusChip final : public QLabel {
    Q_OBJECT
public:
    explicit MiniStatusChip(const QString &status, QWidget *parent = nullptr);
    static QColor colorFor(const QString &status);
};

// One store of the store-choice sheet; the chosen tile is outlined in the primary colour and
// carries a check mark (the change eases in over 150 ms).
class StoreTile final : public QFrame {
    Q_OBJECT
public:
    StoreTile(StoreInfo store, QWidget *parent = nullptr);
    const StoreInfo &store() const { return store_; }
    bool isChosen() const { return chosen_; }
    void setChosen(bool chosen);

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    StoreInfo store_;
    bool chosen_ = false;
    double emphasis_ = 0.0;
    QLabel *check_ = nullptr;
    QVariantAnimation *animation_ = nullptr;
};

// The store-choice sheet shown when a sign-in needs a store: one tile per store and "Continue",
// which sends the chosen store with the sheet's temporary token. It follows the sign-in state
// while open: the button's spinner while loading, an error message on failure (the choice is
// kept). The road's end closes it along with the sign-in page.
class StoreSelectionSheet final : public QWidget {
    Q_OBJECT
public:
    StoreSelectionSheet(QList<StoreInfo> stores, QString tempToken, std::shared_ptr<AuthBloc> bloc,
                        QWidget *parent = nullptr);

    std::optional<StoreInfo> chosenStore() const { return chosen_; }
    QList<StoreTile *> tiles() const { return tiles_; }
    AuthPrimaryButton *continueButton() const { return continue_; }
    QString tempToken() const { return tempToken_; }

    void choose(int index);

private:
    void render();
    void submit();

    QList<StoreInfo> stores_;
    QString tempToken_;
    std::shared_ptr<AuthBloc> bloc_;
    std::optional<StoreInfo> chosen_;
    QList<StoreTile *> tiles_;
    AuthPrimaryButton *continue_ = nullptr;
};

} // namespace auth
