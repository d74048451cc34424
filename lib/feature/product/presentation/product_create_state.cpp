/*
 * Reads the product JSON held in the create state and turns the whole state into one line of text.
 * The JSON readers go through data() and check that a key exists and holds an array before using
 * it, so a missing or oddly shaped entry gives an empty result. toString builds its text from the
 * small helpers in create_state_detail, which settle how absent values, flags, maps and analysis
 * progress are written. Nothing here changes the state.
 */
#include "feature/product/presentation/product_create_state.h"

#include <nlohmann/json.hpp>

namespace product {

namespace create_state_detail {

// An absent value prints as null, so it can be told from a present but empty string, which prints
// as nothing.
QString text(const std::optional<QString> &value) { return value ? *value : QStringLiteral("null"); }
QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString statusName(ProductCreateStatus status) {
    // Indexed by the number of the enumerator, so the order must follow ProductCreateStatus, and a
    // new status needs its name here too.
    static const char *const names[] = {"initial", "loading", "success", "failure"};
    return QString::fromLatin1(names[int(status)]);
}

template <class V>
QString valueText(const V &value) {
    // The bool case has to come before the number one: QString::number would take true as an int
    // and print 1.
    if constexpr (std::is_same_v<V, QString>) return value;
    else if constexpr (std::is_same_v<V, bool>) return flag(value);
    else return QString::number(value);
}

template <class V>
QString mapText(const QMap<QString, V> &map) {
    QStringList entries;
    // QMap walks its keys in sorted order, so equal maps give equal text: a.jpg at 0.5 and b.jpg
    // at 1.0 become {a.jpg: 0.5, b.jpg: 1}.
    for (auto it = map.begin(); it != map.end(); ++it) entries << it.key() + QStringLiteral(": ") + valueText(it.value());
    return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString progressText(const std::optional<AnalysisProgress> &progress) {
    if (!progress) return QStringLiteral("null");
    // All five values go into one arg() call, which fills the places in a single pass; a message
    // that itself contains %5 is left as it is.
    return QStringLiteral("AnalysisProgress(stage: %1, progress: %2, message: %3, result: %4, error: %5)")
        .arg(analysisStageWire(progress->stage).isEmpty() ? QStringLiteral("unknown") : analysisStageWire(progress->stage),
             progress->progress ? QString::number(*progress->progress) : QStringLiteral("null"), text(progress->message),
             progress->result ? QStringLiteral("present") : QStringLiteral("null"), text(progress->error));
}

} // namespace create_state_detail

using namespace create_state_detail;

JsonValue ProductCreateState::emptyProductData() {
    // Built on the first call and reused after that. It is an empty object and not JSON null, so
    // it dumps as {}.
    static const JsonValue empty(Json::object());
    return empty;
}

// Entries that pickedFileFromJson does not accept are skipped, so an index into this list may
// differ from the index in imagesRaw().
QList<PickedFile> ProductCreateState::images() const {
    QList<PickedFile> files;
    const auto it = data().find("images");
    if (it == data().end() || !it->is_array()) return files;
    for (const auto &entry : *it)
        if (auto file = pickedFileFromJson(entry)) files << *file;
    return files;
}

Json ProductCreateState::imagesRaw() const {
    const auto it = data().find("images");
    // The result is a copy: changing it leaves the state's own list as it was.
    return it != data().end() && it->is_array() ? *it : Json::array();
}

QSet<QString> ProductCreateState::aiFilledKeys() const {
    QSet<QString> keys;
    const auto it = data().find("_ai_filled");
    if (it == data().end() || !it->is_array()) return keys;
    // An entry that is not a string is kept as its JSON text, so the number 7 and the string "7"
    // end up as one key.
    for (const auto &entry : *it) keys.insert(entry.is_string() ? json::qstr(entry.get<std::string>()) : json::qstr(entry.dump()));
    return keys;
}

QString ProductCreateState::toString() const {
    const QString created = createdProduct ? QStringLiteral("Product(id: %1, name: %2)").arg(createdProduct->id, createdProduct->name)
                                           : QStringLiteral("null");
    // Written out by hand: a field added to the state shows up only once it is listed here. The
    // analysis result appears just as present or null, while productData is dumped in full.
    const QStringList fields{
        QStringLiteral("status: ") + statusName(status),
        QStringLiteral("currentStep: ") + QString::number(currentStep),
        QStringLiteral("productData: ") + json::qstr(productData->dump()),
        QStringLiteral("errorMessage: ") + text(errorMessage),
        QStringLiteral("mediaMessage: ") + text(mediaMessage),
        QStringLiteral("uploadProgress: ") + (uploadProgress ? QString::number(*uploadProgress) : QStringLiteral("null")),
        QStringLiteral("createdProduct: ") + created,
        QStringLiteral("isCheckingDrafts: ") + flag(isCheckingDrafts),
        QStringLiteral("draftId: ") + text(draftId),
        QStringLiteral("isDraftLoading: ") + flag(isDraftLoading),
        QStringLiteral("mediaUploadProgresses: ") + mapText(mediaUploadProgresses),
        QStringLiteral("mediaUploadProgressByPath: ") + mapText(mediaUploadProgressByPath),
        QStringLiteral("mediaUploadingByPath: ") + mapText(mediaUploadingByPath),
        QStringLiteral("mediaUploadFailedByPath: ") + mapText(mediaUploadFailedByPath),
        QStringLiteral("mediaUploadFailureByPath: ") + mapText(mediaUploadFailureByPath),
        QStringLiteral("mediaUploadIdByPath: ") + mapText(mediaUploadIdByPath),
        QStringLiteral("mediaUploadNextChunkByPath: ") + mapText(mediaUploadNextChunkByPath),
        QStringLiteral("mediaUploadTotalChunksByPath: ") + mapText(mediaUploadTotalChunksByPath),
        QStringLiteral("mediaUploadFileByPath: ") + mapText(mediaUploadFileByPath),
        QStringLiteral("variantUploadProgressByLocalId: ") + mapText(variantUploadProgressByLocalId),
        QStringLiteral("variantUploadingByLocalId: ") + mapText(variantUploadingByLocalId),
        QStringLiteral("variantUploadFailedByLocalId: ") + mapText(variantUploadFailedByLocalId),
        QStringLiteral("isAnalyzing: ") + flag(isAnalyzing),
        QStringLiteral("isAnalysisApplied: ") + flag(isAnalysisApplied),
        QStringLiteral("analysisResult: ") + (analysisResult ? QStringLiteral("present") : QStringLiteral("null")),
        QStringLiteral("analysisError: ") + text(analysisError),
        QStringLiteral("analysisMessage: ") + text(analysisMessage),
        QStringLiteral("analysisProgress: ") + progressText(analysisProgress),
    };
    return QStringLiteral("ProductCreateState(") + fields.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace product
