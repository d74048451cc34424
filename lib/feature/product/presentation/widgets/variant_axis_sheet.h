#pragma once

// The sheet where a seller names attribute axes (Size, Color, ...) with their values and the
// price and stock new variants start with. It forms no combination and calls no server; it only
// stores the price input currency it shares with every other price field.

#include "feature/product/presentation/widgets/variant_generation.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QScrollArea;

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ModalSheet;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace pos {
class CurrencyRepository;
}

namespace product {

class CField;
class CurrencyPill;
class PriceInputCurrency;
class PriceInputRule;

// What the seller asked for: the complete axes in row order, the default price in dollars
// (above 0) and the default stock (0 or more).
struct VariantAxisChoice {
    QList<VariantAxis> axes;
    double defaultPrice = 0.0;
    double defaultStock = 0.0;
};

class VariantAxisSheet final : public QWidget {
    Q_OBJECT
public:
    using GenerateCallback = std::function<void(QList<VariantAxis> axes, double defaultPrice, double defaultStock)>;

    // The four quick-add names, shown as they stand.
    static const QStringList &presetNames();

    // Without a repository prices are typed in dollars and the currency does not switch.
    explicit VariantAxisSheet(std::shared_ptr<pos::CurrencyRepository> repository, QWidget *parent = nullptr);
    ~VariantAxisSheet() override;

    // Opens the sheet above `context` over the locator's currency store; completes when it has
    // closed, with the choice, or none when it was dismissed.
    static QCoro::Task<std::optional<VariantAxisChoice>> ask(QWidget *context);
    // The same, handing a choice to `onGenerate` after the sheet has closed. The callback may run
    // after its caller has gone: it guards what it captures.
    static QCoro::Task<> show(QWidget *context, GenerateCallback onGenerate);
    using QWidget::show;

    // Appends a row named `name` unless a row already has that name ignoring case.
    void addAxis(const QString &name);
    void removeAxis(int index);
    int axisCount() const { return int(rows_.size()); }
    // The values of row `index` as its chips show them.
    QStringList axisValues(int index) const;
    qint64 combinationCount() const;
    // The complete rows as they would be handed over.
    QList<VariantAxis> completeAxes() const;

    CField *nameField(int index) const;
    CField *valuesField(int index) const;
    QToolButton *removeButton(int index) const;
    QList<QPushButton *> valueChips(int index) const;
    CField *priceField() const { return price_; }
    CField *stockField() const { return stock_; }
    CurrencyPill *currencyPill() const { return pill_; }
    PriceInputCurrency *inputCurrency() const { return currency_; }
    // The message under the price, empty when none shows.
    QString priceError() const;
    QLabel *countLabel() const { return count_; }
    QPushButton *presetChip(const QString &name) const;
    QPushButton *customChip() const { return custom_; }
    QPushButton *generateButton() const { return generate_; }
    QPushButton *cancelButton() const { return cancel_; }
    QToolButton *closeButton() const { return close_; }
    // What the sheet answers once closed: the choice of a successful generate.
    const std::optional<VariantAxisChoice> &choice() const { return *chosen_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct AxisRow {
        QWidget *card = nullptr;
        CField *name = nullptr;
        CField *values = nullptr;
        QToolButton *remove = nullptr;
        QWidget *chipsHost = nullptr;
        QList<QPushButton *> chips;
        QStringList shownValues;
    };

    void buildBody();
    QWidget *buildDefaults(QWidget *parent);
    int rowIndexOf(const QWidget *card) const;
    void deleteValue(const QWidget *card, const QString &value);
    void refresh();
    void refreshChips(AxisRow &row);
    void refreshCurrency();
    void toggleCurrency();
    // The dollars behind the price text: what was typed, read in the currency it was typed in,
    // or the amount the sheet wrote itself.
    std::optional<double> priceUsd() const;
    bool validatePrice();
    void generate();
    void closeSheet();
    // Values typed into a row are not dropped without a question.
    QCoro::Task<> closeAfterAsking();
    bool hasTypedValues() const;

    PriceInputCurrency *currency_ = nullptr;
    std::unique_ptr<PriceInputRule> shownRule_;  // the rule the price text is written in
    std::optional<double> writtenUsd_;           // the amount behind a text the sheet wrote
    bool priceTyped_ = true;                     // the text was typed since the sheet last wrote it
    std::optional<double> toggleUsd_;            // a switch's amount, read before the switch
    std::vector<std::unique_ptr<AxisRow>> rows_;
    std::shared_ptr<std::optional<VariantAxisChoice>> chosen_ =
        std::make_shared<std::optional<VariantAxisChoice>>();

    QToolButton *close_ = nullptr;
    QPointer<ModalSheet> question_;  // the question before a close, while it is asked
    QLabel *count_ = nullptr;
    QList<QPushButton *> presets_;
    QPushButton *custom_ = nullptr;
    CField *price_ = nullptr;
    QPointer<QScrollArea> scroll_;  // the sheet's body, brought to the field that Tab lands in
    QLabel *priceError_ = nullptr;
    CurrencyPill *pill_ = nullptr;
    CField *stock_ = nullptr;
    QLabel *axesCaption_ = nullptr;
    QWidget *emptyHelp_ = nullptr;
    QVBoxLayout *rowsColumn_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPushButton *generate_ = nullptr;
};

} // namespace product
