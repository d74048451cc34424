#pragma once

#include "core/platform/library_modules.h"
#include "core/platform/platform_unavailable.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The barcode symbologies the system draws.
enum class SymbolFormat { qrCode, code128, code39, ean13, upcA };

struct SymbolRequest {
    SymbolFormat format = SymbolFormat::qrCode;
    QString text;
    int eccLevel = -1;  // QR only: the encoder's 0…8 scale (1–2 is L, 3–4 M, 5–6 Q, 7–8 H); -1 its own
    bool utf8 = false;  // QR only: the text marked as UTF-8
    int height = 0;     // rows asked of a linear symbol; 0 lets the encoder choose
};

// The modules of an encoded symbol, row by row, without a quiet zone.
struct SymbolMatrix {
    int width = 0;
    int height = 0;
    std::vector<bool> dark;
    bool at(int x, int y) const { return dark[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// Encoding and reading barcodes: the codes module (ZXing).
class SymbolCodec {
public:
    virtual ~SymbolCodec() = default;
    // Throws std::exception when the text cannot be encoded in the format.
    virtual SymbolMatrix encode(const SymbolRequest &request) const = 0;
    // The texts of every barcode found in a Grayscale8 picture.
    virtual QStringList decode(const QImage &gray) const = 0;
};

class UnavailableSymbolCodec final : public SymbolCodec {
public:
    SymbolMatrix encode(const SymbolRequest &) const override {
        throw PlatformUnavailable(QStringLiteral("platform_unavailable.drawing_barcodes"));
    }
    QStringList decode(const QImage &) const override {
        throw PlatformUnavailable(QStringLiteral("platform_unavailable.reading_barcodes"));
    }
};

inline bool symbolCodecAvailable() { return libraryModule(LibraryModule::codes) != nullptr; }

// The sentence `textKey` names, in the current language, when the codes module cannot be loaded.
inline std::optional<QString> codesUnavailable(const QString &textKey) {
    if (symbolCodecAvailable()) return std::nullopt;
    return PlatformUnavailable(textKey).text();
}

// Why no barcode can be drawn, when the codes module cannot be loaded.
inline std::optional<QString> barcodesUnavailable() {
    return codesUnavailable(QStringLiteral("platform_unavailable.drawing_barcodes"));
}

inline SymbolCodec &symbolCodec() { return libraryModuleOr<SymbolCodec, UnavailableSymbolCodec>(LibraryModule::codes); }
