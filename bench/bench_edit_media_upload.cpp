// A 50 MiB video uploaded through the edit's media step: its model publishing every change into a
// real product detail state holder in edit mode (one field update per published key) and the step
// shown in a window, drawn again from every state the holder publishes, against the
// repository loop of bench_chunked_upload over the same bytes held in memory (the floor). Both
// go to the in-process stand-in, to the same product, in 1 MiB chunks. Prints model time over
// floor time.
#include "bench_upload_rig.h"
#include "feature/product/data/chunked_upload.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/product/presentation/edit/edit_step.h"
#include "feature/product/presentation/edit/media_edit_model.h"
#include "feature/product/presentation/product_detail_bloc.h"
#include "seed/demo_data.h"
#include "seed/pos_seed.h"
#include "shared/media_picker.h"

#include <QWidget>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr qint64 kFileSize = 50LL * 1024 * 1024;
namespace pde = product::product_detail_event;

// Answers the same video at every pick.
class SameVideoPicker final : public MediaPicker {
public:
    explicit SameVideoPicker(PickedFile file) : file_(std::move(file)) {}
    QCoro::Task<std::optional<PickedFile>> pickImage(PickerSource, int) override { co_return std::nullopt; }
    QCoro::Task<QList<PickedFile>> pickMultiImage(int, int) override { co_return QList<PickedFile>{}; }
    QCoro::Task<std::optional<PickedFile>> pickVideo(PickerSource) override {
        // A copy: the task's promise moves from what it is given.
        std::optional<PickedFile> file = file_;
        co_return file;
    }

private:
    PickedFile file_;
};

struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<standin::MarketplaceServer> server;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<product::ProductRepositoryImpl> repo;
    std::shared_ptr<product::ProductDetailBloc> bloc;
    std::unique_ptr<product::MediaEditModel> model;
    std::unique_ptr<QWidget> window;
    QString productId = standin::seed::posSeedId(1, standin::seed::kPosProductKind, 1);
    PickedFile video;
    QByteArray bytes;
    qint64 updates = 0;

    Rig() {
        server = startStandin(dir);
        const StandinClient client = clientOf(*server);
        api = client.api;
        repo = std::make_shared<product::ProductRepositoryImpl>(api);
        signInSeller(client);

        const QString path = dir.filePath(QStringLiteral("big.mp4"));
        bytes = writePatternedFile(path, kFileSize);
        video = PickedFile::fromPath(path).value();

        bloc = std::make_shared<product::ProductDetailBloc>(repo);
        bloc->add(pde::Load{{productId, std::nullopt}});
        while (bloc->state().status != product::ProductDetailStatus::loaded)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        bloc->add(pde::EditToggled{});
        if (!bloc->state().isEditing) throw std::runtime_error("the detail holder did not enter edit mode");
        model = std::make_unique<product::MediaEditModel>(
            *bloc->state().product, *bloc->state().editData,
            product::MediaEditModel::Services{repo, std::make_shared<SameVideoPicker>(video), nullptr},
            [this](const QString &key, const Json &value) {
                ++updates;
                bloc->add(pde::FieldUpdated{key, JsonValue(value)});
            });
        // The media step as the wizard shows it: over the model, drawn again from each state.
        window = std::make_unique<QWidget>();
        window->resize(800, 1000);
        product::EditStepContext context;
        context.product = *bloc->state().product;
        context.repository = repo;
        context.media = model.get();
        context.onFieldUpdated = [this](const QString &key, JsonValue shared) {
            bloc->add(pde::FieldUpdated{key, shared});
        };
        product::EditStep *step = product::createMediaEditStep(context, *bloc->state().editData, window.get());
        step->resize(window->size());
        bloc->listen(step, [step](const auto &, const auto &now) { step->render(*now.editData); });
        window->show();
        server->clearRequests();
    }

    void floorUpload() {
        const int chunks = product::uploadChunkCount(bytes.size());
        const QString uploadId = runTask(repo->initDraftUpload(productId, video.name, QStringLiteral("video/mp4"),
                                                               bytes.size(), chunks, QStringLiteral("video")));
        for (int i = 0; i < chunks; ++i) runTask(repo->uploadDraftChunk(productId, uploadId, i, product::uploadChunk(bytes, i)));
        runTask(repo->completeDraftUpload(productId, uploadId, QStringLiteral("video"), {}));
        server->clearRequests();  // the request log keeps every body
    }

    void modelUpload() {
        const qint64 before = updates;
        runTask(model->pickVideo(PickerSource::gallery));
        while (model->isVideoUploading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (model->videoUploadFailed()) throw std::runtime_error("the video upload failed");
        const auto &edit = *bloc->state().editData;
        if (!edit.contains("video_url") || edit["video_url"].get<std::string>().empty() || !edit["edit_video_file"].is_null())
            throw std::runtime_error("the uploaded video did not reach the edit data");
        // The pick, one publish per chunk, the completion: eight keys each, the video keys besides.
        if (updates - before != 8 * (product::uploadChunkCount(kFileSize) + 2) + 4)
            throw std::runtime_error("not one publish per chunk: " + std::to_string(updates - before));
        server->clearRequests();
    }
};

Rig &rig() {
    static Rig instance;
    return instance;
}

void BM_RepositoryLoopFloor(benchmark::State &state) {
    for (auto _ : state) rig().floorUpload();
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_MediaModelVideoUpload(benchmark::State &state) {
    for (auto _ : state) rig().modelUpload();
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

BENCHMARK(BM_RepositoryLoopFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_MediaModelVideoUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char **argv) {
    // the stand-in, the file and the edit, outside the timings
    return runAgainstFloor(argc, argv, [] { rig(); }, "BM_MediaModelVideoUpload", "media step / floor", true);
}
