/*
 * Wires the wizard's events to their handlers, shuts the bloc down, and applies the plain edits
 * that need no server. An edit is merged into the product values and takes the analysis mark off
 * the keys it touches, the counterpart of the merge that sets those marks. The static helpers keep
 * no state of the bloc: they check a picked image, name a content type and turn a caught exception
 * into text for the seller.
 */
#include "feature/product/presentation/product_create_bloc.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "feature/product/domain/product_repository.h"
#include "shared/media_picker.h"

#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace product {

namespace pce = product_create_event;

// The lambdas are plain functions that pass the event on and return the handler's task. The event
// is moved into the handler's own parameter, which lives in the coroutine, so it stays valid
// across waits.
ProductCreateBloc::ProductCreateBloc(std::shared_ptr<ProductRepository> repository, std::shared_ptr<MediaPicker> picker)
    : Bloc(ProductCreateState{}), repository_(std::move(repository)),
      picker_(picker ? std::move(picker) : MediaPicker::system()) {
    on<pce::CheckDrafts>([this](pce::CheckDrafts) { return onCheckDrafts(); });
    on<pce::StepChanged>([this](pce::StepChanged e) { return onStepChanged(std::move(e)); });
    on<pce::DataUpdated>([this](pce::DataUpdated e) { return onDataUpdated(std::move(e)); });
    on<pce::ImagePicked>([this](pce::ImagePicked e) { return onImagePicked(std::move(e)); });
    on<pce::MediaImagesPicked>([this](pce::MediaImagesPicked e) { return onMediaImagesPicked(std::move(e)); });
    on<pce::ImageRemoved>([this](pce::ImageRemoved e) { return onImageRemoved(std::move(e)); });
    on<pce::AnalyzeImageRequested>([this](pce::AnalyzeImageRequested e) { return onAnalyzeImageRequested(std::move(e)); });
    on<pce::AnalysisDismissed>([this](pce::AnalysisDismissed) { return onAnalysisDismissed(); });
    on<pce::AnalysisMessageCleared>([this](pce::AnalysisMessageCleared) { return onAnalysisMessageCleared(); });
    on<pce::MediaChunkedUploadRequested>(
        [this](pce::MediaChunkedUploadRequested e) { return onMediaChunkedUploadRequested(std::move(e)); });
    on<pce::VariantImageUploadRequested>(
        [this](pce::VariantImageUploadRequested e) { return onVariantImageUploadRequested(std::move(e)); });
    on<pce::Submitted>([this](pce::Submitted) { return onSubmitted(); });
    on<pce::Discarded>([this](pce::Discarded) { return onDiscarded(); });
}

ProductCreateBloc::~ProductCreateBloc() = default;

// Cancels the analyses before the base class closes, which wakes the runs that wait for a report
// so that they can return. Entries of finished runs no longer lock and are skipped.
void ProductCreateBloc::close() {
    for (const auto &weak : analyses_)
        if (auto running = weak.lock()) running->cancel();
    analyses_.clear();
    Bloc::close();
}

QCoro::Task<> ProductCreateBloc::onStepChanged(pce::StepChanged event) {
    emit(with(state(), [&](auto &s) { s.currentStep = event.step; }));
    co_return;
}

// Merges top-level keys only: a nested object or list in the edit replaces the old one whole, a
// null is stored as null, and keys the edit does not name stay. Edits that are not an object
// change nothing.
QCoro::Task<> ProductCreateBloc::onDataUpdated(pce::DataUpdated event) {
    Json data = state().data();
    const Json &edits = event.data.get();
    if (edits.is_object())
        for (const auto &[key, value] : edits.items()) data[key] = value;
    // Keys the seller edits lose their analysis mark, even when the value did not change.
    const auto filled = data.find("_ai_filled");
    // Looked up after the merge, so the marks examined are those of the merged values.
    if (filled != data.end() && filled->is_array() && edits.is_object()) {
        Json kept = Json::array();
        bool changed = false;
        for (const auto &entry : *filled) {
            const std::string key = entry.is_string() ? entry.get<std::string>() : entry.dump();
            if (edits.contains(key)) changed = true;
            else kept.push_back(key);
        }
        // Marks ["name", "sku"] and an edit of "name" leave ["sku"]; a later edit of "sku" removes
        // the key altogether rather than leaving an empty list.
        if (changed) {
            if (kept.empty()) data.erase("_ai_filled");
            else data["_ai_filled"] = std::move(kept);
        }
    }
    emit(with(state(), [&](auto &s) { s.productData = std::move(data); }));
    co_return;
}

// Checks the extension first, then the size, and reports the first problem found.
std::optional<QString> ProductCreateBloc::validateImageFile(const PickedFile &file) {
    const QString name = file.name.isEmpty() ? QFileInfo(file.path).fileName() : file.name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Lower-cased, so "photo.PNG" passes. A name without a dot is taken whole as the extension, so
    // "photo" is refused.
    const QString extension = (dot >= 0 ? name.mid(dot + 1) : name).toLower();
    static const QStringList accepted{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("webp")};
    if (!accepted.contains(extension)) return QStringLiteral("Only JPEG, PNG, and WebP images are allowed.");
    const QFileInfo info(file.path);
    // The size on disk wins; the length the file record carries serves only when the path names no
    // existing file.
    const qint64 length = info.exists() ? info.size() : file.length;
    // Exactly 5 * 1024 * 1024 bytes still passes. The text uses the same unit: 7864320 bytes are
    // shown as 7.5MB.
    if (length > kMaxImageBytes)
        return QStringLiteral("Image is %1MB — maximum allowed is 5MB.")
            .arg(QString::number(double(length) / 1024.0 / 1024.0, 'f', 1));
    return std::nullopt;
}

// Goes by the last extension in any letter case: "clip.MOV" gives video/quicktime. It knows more
// kinds than validateImageFile() accepts, and an unknown one gets the general binary type.
QString ProductCreateBloc::guessContentType(const QString &fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = (dot >= 0 ? fileName.mid(dot + 1) : fileName).toLower();
    static const QMap<QString, QString> types{
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},   {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("png"), QStringLiteral("image/png")},    {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},    {QStringLiteral("mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral("mov"), QStringLiteral("video/quicktime")}, {QStringLiteral("avi"), QStringLiteral("video/x-msvideo")},
    };
    return types.value(extension, QStringLiteral("application/octet-stream"));
}

// Works in two stages: the exception's type decides where it can, and otherwise its text is
// searched for known words. A null failure leaves the text empty and ends in the fallback.
QString ProductCreateBloc::toUserMessage(std::exception_ptr failure) {
    QString text;
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const UnknownOutcomeException &e) {
        // The product may have been saved: "no connection" or "took too long" would invite a second one.
        return errorMessage(e);
    } catch (const ServerUnreachableException &e) {
        // The machine has a network; only the store's server is not there.
        return errorMessage(e);
    } catch (const NetworkException &) {
        return QStringLiteral("No internet connection. Please check your network and try again.");
    } catch (const TimeoutException &) {
        return QStringLiteral("Request timed out. Please try again.");
    } catch (const AppException &e) {
        text = e.message;
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        // Nothing readable to show: the fallback text below.
    }
    // Connection failures can also arrive as a general exception, recognisable only by their
    // wording; they get the same sentence as NetworkException.
    if (text.contains(QLatin1String("SocketException")) || text.contains(QLatin1String("Failed host lookup")) ||
        text.contains(QLatin1String("No internet")))
        return QStringLiteral("No internet connection. Please check your network and try again.");
    if (text.toLower().contains(QLatin1String("timeout"))) return QStringLiteral("Request timed out. Please try again.");
    const QString prefix = QStringLiteral("Exception: ");
    const qsizetype at = text.indexOf(prefix);
    // Removes the prefix from a copy, because the full text is still searched below.
    const QString rest = at >= 0 ? QString(text).remove(at, prefix.size()) : text;
    // These messages are returned without trimming: "Exception: Validation failed" gives
    // "Validation failed".
    if (text.contains(QLatin1String("Validation")) || text.contains(QLatin1String("422"))) return rest;
    const QString trimmed = rest.trimmed();
    // A text of nothing but the prefix or blanks would show an empty message, so it gets the
    // fallback.
    return trimmed.isEmpty() ? QStringLiteral("An unknown error occurred") : trimmed;
}

} // namespace product
