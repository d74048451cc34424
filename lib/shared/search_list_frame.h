#pragma once

#include "shared/collapsing_header.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class EasyRefreshController;
class EasyRefresher;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The frame of a searchable, filterable paged list: a header on the primary colour with an
// icon, title, subtitle and search field, a row of filter chips under it, and the body in a
// paged list frame. The screen fills the body and answers the callbacks.
class SearchListFrame final : public QWidget {
    Q_OBJECT
public:
    // A filter chip: the value it filters by (none: everything) and its label key.
    using FilterOption = QPair<std::optional<QString>, QString>;

    struct Texts {
        QString icon;
        QString titleKey;
        QString subtitleKey;
        QString searchHintKey;
    };

    // The header collapses to `heights.collapsed` as the list scrolls; the chips form the bar
    // pinned under it.
    SearchListFrame(Texts texts, QList<FilterOption> options, CollapsingHeader::Heights heights,
                    QWidget *parent = nullptr);
    ~SearchListFrame() override;

    std::function<void(const QString &)> onSearchChanged;
    std::function<void(const QString &)> onSearchSubmitted;
    std::function<void()> onSearchCleared;
    std::function<void(std::optional<QString>)> onFilter;

    QLineEdit *searchField() const { return search_; }
    QToolButton *clearButton() const { return clear_; }
    QList<QPushButton *> chips() const { return chips_; }
    std::optional<QString> selectedFilter() const { return selected_; }
    EasyRefresher *refresher() const { return refresher_; }
    EasyRefreshController *controller() const { return controller_; }
    // The frame's width for the body's own layout choices.
    int bodyWidth() const;
    CollapsingHeader *header() const { return header_; }

    // The body: the widget replaces what was shown (it is deleted later).
    void setBody(QWidget *body);
    QWidget *body() const { return body_; }
    // Eight still placeholder rows.
    void showSkeleton(int thirdBarWidth);
    void showError(const QString &titleKey, const QString &message, std::function<void()> onRetry);
    void showEmpty(const QString &titleKey, const QString &subtitleKey);
    void showBusy();

    // The holder behind the list: its reload and further page, and how its state stands. The
    // frame runs them on a pull or near the end and tells the paged frame how they ended.
    struct Paging {
        std::function<QCoro::Task<>()> refresh;
        std::function<QCoro::Task<>()> loadMore;
        std::function<bool()> failed;
        std::function<bool()> hasMore;
    };
    void setPaging(Paging paging);
    // After each new state: a further page is offered only while one may exist.
    void updatePaging();
    QCoro::Task<> refresh();
    QCoro::Task<> loadMore();

private:
    void selectChip(int index);

    Paging paging_;

    QLineEdit *search_ = nullptr;
    QToolButton *clear_ = nullptr;
    QList<QPushButton *> chips_;
    QList<FilterOption> options_;
    std::optional<QString> selected_;
    QScrollArea *scroll_ = nullptr;
    CollapsingHeader *header_ = nullptr;
    QVBoxLayout *contentColumn_ = nullptr;
    QWidget *body_ = nullptr;
    EasyRefreshController *controller_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
};

// The paging of a list holder whose states are a variant with `Loaded` (with `hasMore`) and `Error`.
template <class Error, class Loaded, class Holder>
SearchListFrame::Paging pagingOf(std::shared_ptr<Holder> holder) {
    return {[holder] { return holder->refresh(); }, [holder] { return holder->loadMore(); },
            [holder] { return std::holds_alternative<Error>(holder->state()); },
            [holder] {
                const auto *loaded = std::get_if<Loaded>(&holder->state());
                return loaded && loaded->hasMore;
            }};
}

