/*
 * Turns an upload failure into words on a label, gives the retry button the same words as tooltip,
 * and places the two by hand as one block centred in the parent widget.
 */
#include "feature/product/presentation/widgets/upload_failure_words.h"

#include "core/i18n/i18n.h"

#include <QToolButton>

#include <algorithm>

namespace product {

UploadFailureWords::UploadFailureWords(const QString &objectName, QWidget *veil) : QLabel(veil) {
    setObjectName(objectName);
    setWordWrap(true);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setStyleSheet(QStringLiteral("color: white; background: transparent; font-size: 11px; font-weight: 600;"));
    // Clicks pass through the label to whatever lies under it, so the words do not block the veil.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setVisible(false);
}

QString UploadFailureWords::wording(const QString &reason) {
    const QString why = reason.trimmed();
    return why.isEmpty() ? i18n(QStringLiteral("product.edit.media.upload_failed"))
                         : i18n(QStringLiteral("product.edit.media.upload_failed_reason"), {{QStringLiteral("error"), why}});
}

void UploadFailureWords::setFailure(bool failed, const QString &reason, QToolButton *retry) {
    failed_ = failed;
    const QString words = failed ? wording(reason) : QString();
    setText(words);
    setToolTip(words);
    if (retry) retry->setToolTip(words);
    setVisible(failed);
    placeWith(retry);
}

void UploadFailureWords::placeWith(QToolButton *retry) {
    QWidget *veil = parentWidget();
    if (!veil || !retry) return;
    const int margin = 6;
    const int width = std::max(0, veil->width() - 2 * margin);
    // In a veil of 100 by 80 with a retry 24 high and words needing 60, the text is held to 80 / 2
    // = 40 and top is (80 - 24 - 40) / 2 = 8, so the words run from 32 to 72.
    const int textHeight = failed_ ? std::min(heightForWidth(width), veil->height() / 2) : 0;
    const int top = std::max(0, (veil->height() - retry->height() - textHeight) / 2);
    retry->move((veil->width() - retry->width()) / 2, top);
    setGeometry(margin, top + retry->height(), width,
                std::max(0, std::min(textHeight, veil->height() - top - retry->height())));
}

} // namespace product

#include "moc_upload_failure_words.cpp"
