#pragma once

// The variant list editor of product creation and editing. For now a stand-in that shows the
// rows it is given, read only, with their photo upload state, and says the editor comes later;
// it already takes every input the editor will.

#include "feature/product/data/variant_edit_model.h"
#include "feature/product/domain/product.h"
#include "shared/picked_file.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace product {

class ProductRepository;

struct VariantManagementInputs {
    QList<VariantEditModel> rows;
    // Not empty: variants are saved on this product through the API at once; empty: they stay
    // on the screen only.
    QString productId;
    std::optional<Product> draftProduct;
    std::shared_ptr<ProductRepository> repository;
    // The whole new row list after every change.
    std::function<void(QList<VariantEditModel>)> onChanged;
    // By a row's local id; shown in place of the editor's own upload state.
    QMap<QString, double> uploadProgress;  // 0..1
    QMap<QString, bool> uploading;
    QMap<QString, bool> uploadFailed;
    // A photo the editor does not upload itself: a row's local id (never empty) and the file.
    std::function<void(QString localId, PickedFile file)> onPhoto;
};

class VariantManagementSection final : public QWidget {
    Q_OBJECT
public:
    explicit VariantManagementSection(VariantManagementInputs inputs, QWidget *parent = nullptr);

    // Redraws only when the rows or their upload state changed.
    void setInputs(VariantManagementInputs inputs);
    const VariantManagementInputs &inputs() const { return inputs_; }

private:
    void renderRows();

    VariantManagementInputs inputs_;
    QVBoxLayout *rows_ = nullptr;
};

} // namespace product
