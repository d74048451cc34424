#pragma once

#include "feature/brand/domain/brand.h"
#include "feature/brand/domain/brand_requests.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CustomTextField;
class EasyRefresher;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class RefreshBloc;
class RefreshClock;

namespace brand {

class BrandBloc;
struct BrandState;

// Picks one of the marketplace's verified brands, of any status, with a name search and further
// pages. It offers no "no brand": every way out but a tap on a brand answers none, which callers
// read as keeping the brand they had.
class BrandSelectionSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int searchPauseMs = 500;

    // `clock` times the search pause and the frame; the event loop's when none.
    BrandSelectionSheet(std::shared_ptr<BrandBloc> bloc, std::optional<Brand> selectedBrand,
                        std::shared_ptr<RefreshClock> clock = {}, QWidget *parent = nullptr);
    ~BrandSelectionSheet() override;

    // Opens the picker above `context` with its own list holder over a repository of its own on
    // the locator's API client: the tapped brand, or none.
    static QCoro::Task<std::optional<Brand>> show(QWidget *context, std::optional<Brand> selectedBrand,
                                                 std::shared_ptr<RefreshClock> clock = {});
    using QWidget::show;

    const std::shared_ptr<BrandBloc> &bloc() const { return bloc_; }
    const BrandListQuery &query() const { return query_; }
    const std::optional<Brand> &selection() const { return selection_; }
    // What the body shows: "loading", "error", "empty" or "list".
    QString bodyMode() const { return bodyMode_; }
    bool isSearchPending() const { return searchTimer_ != 0; }

    CustomTextField *searchField() const { return search_; }
    QPushButton *clearButton() const { return clear_; }
    QToolButton *closeButton() const { return close_; }
    QPushButton *skipButton() const { return skip_; }
    // The "selected" chip; hidden without a selection.
    QFrame *selectionChip() const { return chip_; }
    QLabel *selectionChipText() const { return chipText_; }
    // Null unless the error panel is shown.
    QPushButton *retryButton() const;
    EasyRefresher *refresher() const { return refresher_; }
    // The listed rows, in list order; each carries its brand's id as "brandId" and whether it is
    // marked as "selected".
    QList<QWidget *> rows() const;

    void loadMore();

private:
    void onSearchChanged(const QString &text);
    void onState(const BrandState &previous, const BrandState &state);
    void render(const BrandState &state);
    void rebuildRows();
    void syncSelection();
    void choose(const Brand &brand);

    std::shared_ptr<BrandBloc> bloc_;
    std::shared_ptr<RefreshBloc> refresh_;
    std::shared_ptr<RefreshClock> clock_;
    std::optional<Brand> selection_;
    BrandListQuery query_;
    int searchTimer_ = 0;
    QString bodyMode_;
    QList<Brand> listed_;
    std::shared_ptr<std::optional<Brand>> chosen_ = std::make_shared<std::optional<Brand>>();

    CustomTextField *search_ = nullptr;
    QPushButton *clear_ = nullptr;
    QToolButton *close_ = nullptr;
    QPushButton *skip_ = nullptr;
    QFrame *chip_ = nullptr;
    QLabel *chipText_ = nullptr;
    QStackedLayout *stack_ = nullptr;
    QWidget *loading_ = nullptr;
    QWidget *errorSlot_ = nullptr;
    QWidget *empty_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *rowsColumn_ = nullptr;
    QList<QPointer<QWidget>> rows_;
};

} // namespace brand
