// A 50 MiB video uploaded through the edit's media step: its model publishing every change into a
// real product detail state holder in edit mode (one field update per published key) and the step
// shown in a window, drawn again from every state the holder publishes, against the same bytes
// held in memory sent as plain HTTP requests (the floor). Both go to the in-process stand-in, to
// the same product, in 1 MiB chunks. Prints model time over floor time.
#include "bench_smoke.h"
#include "bench_upload_rig.h"
#include "core/platform/video_player.h"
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

#include <chrono>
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

// Reads every video as half a minute long: the model checks a picked video's length before it
// uploads it, and patterned bytes are no video a real player could read.
class HalfMinutePlayback final : public VideoPlayback {
public:
    QCoro::Task<> initialize() override { co_return; }
    QWidget *view() override { return nullptr; }
    void play() override {}
    void pause() override {}
    bool isPlaying() const override { return false; }
    QSize videoSize() const override { return {1280, 720}; }
    std::optional<std::chrono::milliseconds> duration() const override { return std::chrono::seconds(30); }
};

class HalfMinutePlayer final : public VideoPlayer {
public:
    std::unique_ptr<VideoPlayback> open(QUrl, QList<QPair<QByteArray, QByteArray>>) override {
        return std::make_unique<HalfMinutePlayback>();
    }
};

struct Rig {
    QTemporaryDir dir;
    std::unique_ptr<standin::MarketplaceServer> server;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<product::ProductRepositoryImpl> repo;
    std::shared_ptr<product::ProductDetailBloc> bloc;
    std::unique_ptr<product::MediaEditModel> model;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<PlainChunkUpload> plain;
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
        plain = std::make_unique<PlainChunkUpload>(server->baseUrl(), client.session->getAccessToken().value());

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
            product::MediaEditModel::Services{repo, std::make_shared<SameVideoPicker>(video),
                                              std::make_shared<HalfMinutePlayer>()},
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

    // The same requests as the model's upload, with the completion it asks for.
    void floorUpload() {
        plain->upload(productId, video.name, QStringLiteral("video/mp4"), bytes, product::kUploadChunkSize,
                      {{"purpose", "video"}, {"generateThumbnail", true}});
        server->clearRequests();  // the request log keeps every body
    }

    void modelUpload() {
        const qint64 before = updates;
        runTask(model->pickVideo(PickerSource::gallery));
        if (const auto refused = model->errorText()) throw std::runtime_error("the video was refused: " + refused->toStdString());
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

// Made in main and gone before the application: its widgets need it.
std::unique_ptr<Rig> theRig;

Rig &rig() { return *theRig; }

void BM_PlainHttpFloor(benchmark::State &state) {
    for (auto _ : state) rig().floorUpload();
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_MediaModelVideoUpload(benchmark::State &state) {
    for (auto _ : state) rig().modelUpload();
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

BENCHMARK(BM_PlainHttpFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_smoke::minTime(1.0));
BENCHMARK(BM_MediaModelVideoUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(bench_smoke::minTime(1.0));

} // namespace

int main(int argc, char **argv) {
    // the stand-in, the file and the edit, outside the timings
    return runAgainstFloor(
        argc, argv, [] { theRig = std::make_unique<Rig>(); }, "BM_MediaModelVideoUpload", "media step / floor", true,
        [] { theRig.reset(); });
}
