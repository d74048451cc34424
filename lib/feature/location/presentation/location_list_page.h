#pragma once

#include "feature/location/domain/location_model.h"
#include "feature/location/presentation/location_form_page.h"

#include <QWidget>

#include <functional>
#include <memory>

class EasyRefreshController;
class EasyRefresher;
class QLineEdit;
class LazyCardList;
class QStackedLayout;
class QToolButton;

namespace location {

class LocationListBloc;
struct LocationListState;

// The store's locations, twenty at a time, searched when the field is submitted or cleared.
// Tapping a card, or saving a new location in the form, picks it through `onLocationSelected`;
// the page never closes itself.
class LocationListPage final : public QWidget {
    Q_OBJECT
public:
    using Options = LocationFormOptions;  // the repository, and what the form it opens uses
    using OnSelected = std::function<void(const LocationModel &)>;

    explicit LocationListPage(OnSelected onLocationSelected, QWidget *parent = nullptr, Options options = {});
    ~LocationListPage() override;

    const std::shared_ptr<LocationListBloc> &bloc() const { return bloc_; }
    EasyRefresher *refresher() const { return refresher_; }
    // The cards, each built when it first comes into view.
    LazyCardList *cardList() const { return scroll_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render(const LocationListState &state);
    void refresh();
    void loadMore();
    void openForm(std::optional<LocationModel> location);
    void confirmDelete(const LocationModel &location);
    QWidget *card(const LocationModel &location);

    OnSelected onLocationSelected_;
    Options options_;
    std::shared_ptr<LocationListBloc> bloc_;
    EasyRefreshController *controller_ = nullptr;
    QLineEdit *search_ = nullptr;
    QToolButton *clear_ = nullptr;
    QStackedLayout *body_ = nullptr;
    QWidget *loading_ = nullptr;
    QWidget *empty_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    LazyCardList *scroll_ = nullptr;
    QList<LocationModel> shown_;
    bool moreWanted_ = false;  // the frame asked for more before the first page landed
};

} // namespace location
