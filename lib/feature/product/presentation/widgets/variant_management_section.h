#pragma once

// The variant list editor of product creation and editing: one card per variant with its
// attributes, codes, photo, price and stock. With a product id every change that reaches the
// server is written at once; without one the rows live here and go to the host after each change.

#include "feature/product/data/variant_edit_model.h"
#include "feature/product/domain/product.h"
#include "shared/picked_file.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace product {

class PriceInputCurrency;
class ProductRepository;
struct VariantAxis;
struct VariantSheetServices;

namespace variant_section_detail {
class VariantRowCard;
struct RowFlags;
}

struct VariantManagementInputs {
    QList<VariantEditModel> rows;
    // Not empty: variants are saved on this product through the API at once; empty: they stay
    // on the screen only.
    QString productId;
    std::optional<Product> draftProduct;  // its coin settings and images
    std::shared_ptr<ProductRepository> repository;
    // The whole new row list after every change.
    std::function<void(QList<VariantEditModel>)> onChanged;
    // By a row's local id; drawn together with the editor's own upload state.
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
    ~VariantManagementSection() override;

    // The host's rows are taken only while the section holds none; the other inputs always.
    void setInputs(VariantManagementInputs inputs);
    const VariantManagementInputs &inputs() const { return inputs_; }

    // What the section shows, in order.
    const QList<VariantEditModel> &rows() const { return rows_; }
    const QStringList &selection() const { return selected_; }
    PriceInputCurrency *priceCurrency() const { return currency_; }
    bool isBusy() const { return busy_; }
    bool isAdding() const { return adding_; }

    // What the photo picks and the variant sheet use; by default the system's.
    void setServices(VariantSheetServices services);

private:
    friend class variant_section_detail::VariantRowCard;

    bool apiMode() const;
    int indexOf(const QString &localId) const;
    int cardIndex(const variant_section_detail::VariantRowCard *card) const;
    bool rowBusy(const QString &localId) const;
    variant_section_detail::RowFlags flagsFor(const QString &localId) const;

    void syncCards();
    void refreshHeader();
    void refreshCards();
    void refreshCard(const QString &localId);
    void propagate();
    void toggleSelected(const QString &localId);
    void toggleSelectAll();
    void toggleInputCurrency();
    void currencyChanged();

    void priceEdited(variant_section_detail::VariantRowCard *card, const QString &text);
    void priceCompleted(variant_section_detail::VariantRowCard *card);
    void stockEdited(variant_section_detail::VariantRowCard *card, const QString &text);

    QCoro::Task<> savePrice(QString localId, QString serverId, double amount, QString name);
    QCoro::Task<> confirmDelete(QString localId);
    QCoro::Task<> deleteRow(QString localId);

    // Shared by the operations below; every one finds its rows by local id.
    // The row's price field and/or stock field written again from the row.
    void rewriteFields(const QString &localId, bool price, bool stock);
    // A row's own busy mark (price save, deletion, upload), redrawn at once.
    void setRowBusy(const QString &localId, bool busy);
    void setBusy(bool busy);
    QString bulkDeleteMessage() const;
    void setAdding(bool adding);
    // Appends rows and their cards; the host is not told.
    void appendRows(const QList<VariantEditModel> &rows);
    // Every row with one of these local ids goes, with its selection, flags and card; the host
    // is not told.
    void removeRows(const QStringList &localIds);

    // The axis and variant sheets (variant_section_sheets.cpp).
    QCoro::Task<> openAxisSheet();
    QCoro::Task<> generateVariants(QList<VariantAxis> axes, double defaultPrice, double defaultStock);
    QCoro::Task<> openAddSheet();
    QCoro::Task<> openEditSheet(QString localId);
    // A row's photo (variant_section_images.cpp).
    QCoro::Task<> pickAndUploadImage(QString localId);
    QCoro::Task<> uploadImage(QString localId, PickedFile file);
    // The selection bar's operations (variant_section_bulk.cpp).
    QCoro::Task<> bulkEditPrice();
    QCoro::Task<> bulkEditSku();
    QCoro::Task<> bulkDeleteSelected();

    VariantManagementInputs inputs_;
    QList<VariantEditModel> rows_;
    QList<variant_section_detail::VariantRowCard *> cards_;  // one per row, same order
    QStringList selected_;                                   // local ids, in the order chosen
    QMap<QString, double> ownProgress_;
    QMap<QString, bool> ownBusy_;
    QMap<QString, bool> ownFailed_;
    bool busy_ = false;
    bool adding_ = false;
    std::unique_ptr<VariantSheetServices> services_;

    PriceInputCurrency *currency_ = nullptr;
    bool currencyLoaded_ = false;
    bool currencySaving_ = false;

    QLabel *title_ = nullptr;
    QPushButton *generate_ = nullptr;
    QPushButton *add_ = nullptr;
    QWidget *selectionBar_ = nullptr;
    QWidget *selectionSpinner_ = nullptr;
    QLabel *selectedCount_ = nullptr;
    QList<QPushButton *> bulkButtons_;
    QCheckBox *selectAll_ = nullptr;
    QWidget *empty_ = nullptr;
    QVBoxLayout *list_ = nullptr;
};

} // namespace product
