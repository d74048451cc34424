/*
 * Fills the place of a wizard step that has no editor: a factory builds a scrolling page holding
 * the translated title and a notice, and returns it as a plain EditStep.
 */
#include "feature/product/presentation/edit/edit_pending_step.h"

#include "core/i18n/i18n.h"

#include <QLabel>
#include <QVBoxLayout>

namespace product {

namespace {

class PendingEditStep final : public EditStep {
public:
    PendingEditStep(EditStepContext context, const QString &titleKey, QWidget *parent)
        : EditStep(std::move(context), parent) {
        setObjectName(QStringLiteral("editPendingStep"));
        auto *scroll = new EditStepScroll(this);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(scroll);
        auto *title = new QLabel(i18n(titleKey), this);
        title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
        scroll->add(title);
        scroll->add(new EditInfoBanner(i18n(QStringLiteral("product.edit.step_coming_later")), this));
    }
    // Nothing on the page depends on the edit data, so new data changes nothing; both texts are
    // set at construction.
    void render(const Json &) override {}
};

} // namespace

EditStep *pendingEditStep(EditStepContext context, const QString &titleKey, QWidget *parent) {
    return new PendingEditStep(std::move(context), titleKey, parent);
}

} // namespace product
