#pragma once

#include <QImage>
#include <QStringList>

// Reads the barcodes of one camera frame (every format the reader knows, anywhere in the
// picture, any orientation). Stateless, so one instance may serve every frame.
class BarcodeFrameDecoder {
public:
    // The raw texts of the barcodes found, in the order the reader reports them; empty for a
    // null frame or one without a readable code.
    QStringList decode(const QImage &frame) const;
};
