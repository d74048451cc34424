#pragma once

#include "core/pdf/pdf_document.h"
#include "core/platform/library_modules.h"
#include "core/platform/platform_unavailable.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

// What the documents take from pango, cairo and libzip: the documents module.
class DocumentEngine {
public:
    virtual ~DocumentEngine() = default;
    // Each throws std::runtime_error when the library fails.
    virtual std::unique_ptr<pdf::PageWriter> openPdf(const QString &title, const QString &creator) const = 0;
    virtual std::unique_ptr<pdf::ShapedText> shape(const QString &text, const pdf::Font &font, double wrapWidth) const = 0;
    // The font families Pango can use.
    virtual QStringList fontFamilies() const = 0;
    // A ZIP archive of (name, contents) entries, each deflated.
    virtual QByteArray zip(const QList<std::pair<QByteArray, QByteArray>> &entries) const = 0;
};

class UnavailableDocumentEngine final : public DocumentEngine {
public:
    std::unique_ptr<pdf::PageWriter> openPdf(const QString &, const QString &) const override { throw pdfUnavailable(); }
    std::unique_ptr<pdf::ShapedText> shape(const QString &, const pdf::Font &, double) const override {
        throw pdfUnavailable();
    }
    QStringList fontFamilies() const override { throw pdfUnavailable(); }
    QByteArray zip(const QList<std::pair<QByteArray, QByteArray>> &) const override {
        throw PlatformUnavailable(QStringLiteral("platform_unavailable.xlsx_workbooks"));
    }

private:
    static PlatformUnavailable pdfUnavailable() {
        return PlatformUnavailable(QStringLiteral("platform_unavailable.pdf_documents"));
    }
};

inline DocumentEngine &documentEngine() {
    return libraryModuleOr<DocumentEngine, UnavailableDocumentEngine>(LibraryModule::documents);
}
