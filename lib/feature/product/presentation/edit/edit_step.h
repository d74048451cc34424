#pragma once

// What the edit wizard hands its steps. A step is built fresh on every visit from the edit data
// of that moment (text fields take their text only then) and drawn again from every later state;
// it keeps no product data of its own and reports every change as one key and value.

#include "core/utils/json.h"
#include "core/utils/json_value.h"
#include "feature/product/domain/product.h"
#include "feature/product/presentation/edit_entries.h"

#include <QChar>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace product {

class MediaEditModel;
class ProductRepository;

using EditFieldUpdate = std::function<void(const QString &key, const Json &value)>;
// A step's change, shared rather than copied on its way to the state holder: a variant list is
// written at every keystroke.
using EditStepUpdate = std::function<void(const QString &key, JsonValue value)>;
// The variant list as shared rows: a change to one row sends that row anew and the others as
// they came.
using EditRowsUpdate = std::function<void(QList<JsonValue> rows)>;

struct EditStepContext {
    std::optional<Product> product;  // the loaded product; none only before it is loaded
    EditStepUpdate onFieldUpdated;
    EditRowsUpdate onVariantRowsUpdated;  // without it the rows go as one "variants" list
    std::shared_ptr<ProductRepository> repository;
    // The wizard's media list and uploads (step 1); lives as long as the wizard.
    QPointer<MediaEditModel> media;
};

class EditStep : public QWidget {
    Q_OBJECT
public:
    explicit EditStep(EditStepContext context, QWidget *parent = nullptr)
        : QWidget(parent), context_(std::move(context)) {}

    // Draws toggles, choices and lists again from the latest edit data.
    virtual void render(const Json &editData) = 0;
    // The same from the holder's entries; a step that shows the variant rows takes them shared.
    virtual void renderEntries(const EditEntries &entries) { render(*entries); }

protected:
    const EditStepContext &context() const { return context_; }
    void update(const QString &key, const Json &value) const;
    void update(const QString &key, JsonValue value) const {
        if (context_.onFieldUpdated) context_.onFieldUpdated(key, std::move(value));
    }
    void updateVariantRows(QList<JsonValue> rows) const;

private:
    EditStepContext context_;
};

// The steps, built for their index (0 to 6) with the edit data of the moment they are shown.
EditStep *createBasicInfoEditStep(EditStepContext context, const Json &editData, QWidget *parent);
EditStep *createMediaEditStep(EditStepContext context, const Json &editData, QWidget *parent);
EditStep *createPricingEditStep(EditStepContext context, const Json &editData, QWidget *parent);
EditStep *createInventoryEditStep(EditStepContext context, const Json &editData, QWidget *parent);
EditStep *createShippingEditStep(EditStepContext context, const Json &editData, QWidget *parent);
EditStep *createAdditionalEditStep(EditStepContext context, const Json &editData, QWidget *parent);
EditStep *createReviewEditStep(EditStepContext context, const Json &editData, QWidget *parent);

// The body of every step: a vertical scroll area over a left-aligned column.
class EditStepScroll final : public QScrollArea {
    Q_OBJECT
public:
    explicit EditStepScroll(QWidget *parent = nullptr);
    QVBoxLayout *column() const { return column_; }
    // Adds `widget` to the column (cards, banners), with the column's spacing.
    void add(QWidget *widget);

private:
    QVBoxLayout *column_ = nullptr;
};

// A rounded note in the secondary container colour with an information mark and a short text.
class EditInfoBanner final : public QFrame {
    Q_OBJECT
public:
    explicit EditInfoBanner(const QString &text, QWidget *parent = nullptr);
    QString text() const;

private:
    QLabel *text_ = nullptr;
};

} // namespace product
