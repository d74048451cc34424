#pragma once

#include "feature/pos/domain/models/pos_draft_sale_model.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace pos {

class DraftSaleCubit;
struct DraftSaleState;

// The cashier's parked sales: search, take one back into the cart, or delete one after asking.
// It shows what the selling screen's DraftSaleCubit holds and loads only on Retry.
class DraftSalePage final : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // `now` gives the local time the relative times count from (the system clock when empty).
    explicit DraftSalePage(std::shared_ptr<DraftSaleCubit> drafts, Clock now = {}, QWidget *parent = nullptr);

    // Pushes the page over `context` on its navigator and gives the parked sale chosen, or none
    // when the cashier goes back.
    static QCoro::Task<std::optional<PosDraftSaleModel>> show(QWidget *context, std::shared_ptr<DraftSaleCubit> drafts,
                                                              Clock now = {});

    // "just now", minutes, hours, or the day once a whole day has passed.
    static QString formatRelative(const QDateTime &changed, const QDateTime &now);
    // The creation time as a date and a 24-hour time of the current language.
    static QString formatDate(const QDateTime &value);

    QLineEdit *searchField() const { return search_; }
    const std::optional<PosDraftSaleModel> &chosen() const { return chosen_; }

Q_SIGNALS:
    void draftChosen();

private:
    void render(const DraftSaleState &state);
    void choose(const PosDraftSaleModel &draft);
    QCoro::Task<> confirmDelete(PosDraftSaleModel draft);
    QWidget *tile(const PosDraftSaleModel &draft, QWidget *parent);

    std::shared_ptr<DraftSaleCubit> drafts_;
    Clock now_;
    QLineEdit *search_ = nullptr;
    QWidget *body_ = nullptr;
    QVBoxLayout *bodyLayout_ = nullptr;
    std::optional<PosDraftSaleModel> chosen_;
};

} // namespace pos
