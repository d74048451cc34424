#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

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

    SearchListFrame(Texts texts, QList<FilterOption> options, QWidget *parent = nullptr);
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

    // The body: the widget replaces what was shown (it is deleted later).
    void setBody(QWidget *body);
    QWidget *body() const { return body_; }
    // Eight still placeholder rows.
    void showSkeleton(int thirdBarWidth);
    void showError(const QString &titleKey, const QString &message, std::function<void()> onRetry);
    void showEmpty(const QString &titleKey, const QString &subtitleKey);
    void showBusy();

    // What the screen tells the paged frame after a refresh or a further page.
    void reportRefresh(bool failed, bool hasMore);
    void reportLoad(bool failed, bool hasMore);

private:
    void selectChip(int index);

    QLineEdit *search_ = nullptr;
    QToolButton *clear_ = nullptr;
    QList<QPushButton *> chips_;
    QList<FilterOption> options_;
    std::optional<QString> selected_;
    QScrollArea *scroll_ = nullptr;
    QWidget *body_ = nullptr;
    EasyRefreshController *controller_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
};
