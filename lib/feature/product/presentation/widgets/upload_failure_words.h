#pragma once

#include <QLabel>

class QToolButton;

namespace product {

// The words a veil shows under its retry once an upload failed: that it failed and, where the
// failure said so, why. The retry carries the same words as its tooltip.
class UploadFailureWords final : public QLabel {
    Q_OBJECT
public:
    UploadFailureWords(const QString &objectName, QWidget *veil);

    // Shown only while failed; a blank reason reads as the plain "Upload failed".
    void setFailure(bool failed, const QString &reason, QToolButton *retry);
    // "Upload failed: <why>" while failed; empty otherwise.
    QString failureText() const { return failed_ ? text() : QString(); }
    // Puts the retry above the veil's middle and these words under it in what room is left
    // (cut by lines, the whole text in the tooltip).
    void placeWith(QToolButton *retry);

    static QString wording(const QString &reason);

private:
    bool failed_ = false;
};

} // namespace product
