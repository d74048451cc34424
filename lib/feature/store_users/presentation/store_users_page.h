#pragma once

#include "feature/store_users/presentation/store_users_cubit.h"

#include <QWidget>

#include <memory>

class CustomAppBar;
class SearchListFrame;

namespace store_users {

// The store's staff: search, status filter, paging, list or grid by width, the creation sheet
// and the way into each member.
class StoreUsersPage final : public QWidget {
    Q_OBJECT
public:
    explicit StoreUsersPage(QWidget *parent = nullptr);
    StoreUsersPage(std::shared_ptr<StoreUsersCubit> cubit, QWidget *parent = nullptr);
    ~StoreUsersPage() override;

    StoreUsersCubit &cubit() const { return *cubit_; }
    SearchListFrame *frame() const { return frame_; }
    CustomAppBar *appBar() const { return appBar_; }
    bool isGrid() const { return grid_; }
    void openCreateSheet();
    void openMember(const QString &userId);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render(const StoreUsersState &state);

    std::shared_ptr<StoreUsersCubit> cubit_;
    CustomAppBar *appBar_ = nullptr;
    SearchListFrame *frame_ = nullptr;
    bool grid_ = false;
    int columns_ = 0;
};

} // namespace store_users
