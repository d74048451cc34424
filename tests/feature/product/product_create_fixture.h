#pragma once

#include "core/platform/file_dialogs.h"
#include "core/platform/plugin_registry.h"
#include "core/services/device_id_service.h"
#include "feature/product/data/analysis_clock.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/product/presentation/product_create_bloc.h"
#include "feature/product/signed_in_standin.h"
#include "shared/media_picker.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"
#include "support/picking_file_dialogs.h"

#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace product_testing {

// Waits of the analysis polling that end at once and are counted.
class CountingAnalysisClock final : public product::AnalysisClock {
public:
    QList<qint64> waits;
    QCoro::Task<> wait(std::chrono::milliseconds delay) override {
        waits << delay.count();
        co_return;
    }
};

// The creation wizard's state holder over the stand-in (seller signed in to PP01), the system
// media picker over a file dialog fake, and the installation id started. Every published state
// is kept in `states`.
struct ProductCreateFixture : SignedInStandin {
    std::shared_ptr<testing_support::PickingFileDialogs> dialogs = std::make_shared<testing_support::PickingFileDialogs>();
    std::shared_ptr<CountingAnalysisClock> clock = std::make_shared<CountingAnalysisClock>();
    std::shared_ptr<product::ProductRepositoryImpl> repo;
    std::shared_ptr<product::ProductCreateBloc> bloc;
    std::vector<product::ProductCreateState> states;
    QTemporaryDir files;
    QObject listener;

    void SetUp() override {
        SignedInStandin::SetUp();
        PluginRegistry::instance().set<FileDialogs>(dialogs);
        DeviceIdService::resetForTests();
        testing_support::await(DeviceIdService::init(std::make_shared<testing_support::InMemoryPreferences>()));
        repo = std::make_shared<product::ProductRepositoryImpl>(api, clock);
        makeBloc();
    }

    void TearDown() override {
        if (bloc) bloc->close();
        PluginRegistry::instance().clear();
        DeviceIdService::resetForTests();
    }

    void makeBloc() {
        bloc = std::make_shared<product::ProductCreateBloc>(repo, MediaPicker::system());
        bloc->listen(&listener, [this](const auto &, const auto &now) { states.push_back(now); });
    }

    const product::ProductCreateState &state() const { return bloc->state(); }
    const Json &data() const { return bloc->state().data(); }

    bool waitFor(const std::function<bool(const product::ProductCreateState &)> &done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return testing_support::waitUntil([&] { return done(bloc->state()); }, timeout);
    }

    // Asks for the device draft and waits for its id.
    QString openDraft() {
        bloc->add(product::product_create_event::CheckDrafts{});
        EXPECT_TRUE(waitFor([](const auto &s) { return s.draftId.has_value() && !s.isCheckingDrafts; }));
        return bloc->state().draftId.value_or(QString());
    }

    void update(Json data) { bloc->add(product::product_create_event::DataUpdated{JsonValue(std::move(data))}); }

    QString writeFile(const QString &name, const QByteArray &bytes) {
        const QString path = files.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }

    PickedFile picked(const QString &name, const QByteArray &bytes) {
        return PickedFile::fromPath(writeFile(name, bytes)).value_or(PickedFile{});
    }

    // Bytes that differ from chunk to chunk, so a misplaced chunk shows.
    static QByteArray patterned(qint64 size) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i) bytes[i] = char((i * 131 + i / 4093) & 0xff);
        return bytes;
    }
};

} // namespace product_testing
