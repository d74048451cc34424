#include "feature/product/presentation/create/create_field_controls.h"

// Stub until the field controls land.
namespace product {

bool CField::eventFilter(QObject *watched, QEvent *event) { return QWidget::eventFilter(watched, event); }
void CField::changeEvent(QEvent *event) { QWidget::changeEvent(event); }

} // namespace product

#include "moc_create_field_controls.cpp"
