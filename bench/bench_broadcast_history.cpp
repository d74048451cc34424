// A broadcast history read from its JSON answer and shown in the hub's history list with the hub's
// own cards, against the floor: the plainest way to the same screen, parsing the JSON and painting
// the rows in view straight from it with the same texts, fonts and date format. Parsing alone
// bounds only the first step; the floor also pays for the text any screen must shape and paint.
// Floor and path take turns in every iteration and are timed by the processor time they take, so
// a busy machine slows both alike; the ratio is of their summed times. The dates are the store's, in Phnom Penh.
#include "gui_benchmark_main.h"
#include "feature/platform_notification/data/platform_notification_json.h"
#include "shared/lazy_card_list.h"
#include "feature/platform_notification/presentation/notification_hub_page.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>

namespace bench_broadcast_history_detail {

using namespace platform_notification;

// The history answer as the server sends it, `count` entries of every status and category.
std::string historyText(int count) {
    static const char *statuses[] = {"sent", "partial", "failed", "scheduled", "sending", "canceled"};
    static const char *categories[] = {"promotional", "system_alert", "order_payment", "loyalty_reward"};
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        Json entry{{"_id", "n" + std::to_string(i)},
                   {"category", categories[i % 4]},
                   {"title", {{"en", "Weekend sale " + std::to_string(i)}, {"km", i % 3 ? "" : "ការលក់ចុងសប្តាហ៍"}}},
                   {"message", {{"en", "Everything 20% off until Sunday night"}, {"km", ""}}},
                   {"target_type", i % 5 ? "customer" : "both"},
                   {"filters", {{"provinces", {"Phnom Penh", "Kampot"}}}},
                   {"is_test", false},
                   {"status", statuses[i % 6]},
                   {"estimated_audience", 1200 + i},
                   {"results",
                    {{{"app_type", "customer"}, {"recipients", 1100}, {"failed", 3}, {"success", true}},
                     {{"app_type", "seller"}, {"recipients", 90}, {"failed", 0}, {"success", true}}}},
                   {"stats", {{"total_recipients", 1190}, {"total_failed", 3}}},
                   {"sent_at", "2026-12-01T08:30:00.000Z"},
                   {"created_at", "2026-12-01T08:29:12.000Z"}};
        list.push_back(std::move(entry));
    }
    return Json{{"success", true}, {"data", std::move(list)}}.dump();
}

QString text(const Json &value) { return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString(); }

// The floor's screen: each row in view painted from its JSON entry with the card's texts, in the
// card's fonts, by one painter on flat boxes (no rounded, smoothed edges); no widget per row and
// none of the code under test.
class PlainHistory final : public QWidget {
public:
    void paint(const Json *entries) {
        entries_ = entries;
        repaint();
    }
    void forget() { entries_ = nullptr; }

protected:
    void paintEvent(QPaintEvent *) override {
        if (!entries_) return;
        QPainter painter(this);
        QFont titleFont = font(), subtitleFont = font(), statusFont = font();
        titleFont.setPixelSize(14);
        titleFont.setWeight(QFont::DemiBold);
        subtitleFont.setPixelSize(12);
        statusFont.setPixelSize(10);
        statusFont.setWeight(QFont::ExtraBold);
        const QLocale english(QLocale::English);
        const int rowWidth = std::min(width() - 32, 860);
        const int left = (width() - rowWidth) / 2;
        int top = 16;
        for (const Json &entry : *entries_) {
            if (top >= height()) break;
            const QRect card(left, top, rowWidth, 68);
            top += 68 + 10;
            painter.fillRect(card, palette().base());
            static const QHash<QString, QString> statusLabels{
                {QStringLiteral("sent"), QStringLiteral("Sent")},           {QStringLiteral("partial"), QStringLiteral("Partial")},
                {QStringLiteral("failed"), QStringLiteral("Failed")},       {QStringLiteral("scheduled"), QStringLiteral("Scheduled")},
                {QStringLiteral("sending"), QStringLiteral("Sending")},     {QStringLiteral("canceled"), QStringLiteral("Canceled")}};
            const QString status = statusLabels.value(text(entry["status"]), QStringLiteral("Draft"));
            painter.setFont(statusFont);
            const QRect statusBox = painter.fontMetrics().boundingRect(status).adjusted(-10, -3, 10, 3);
            const QRect pill(card.right() - 14 - statusBox.width(), card.center().y() - statusBox.height() / 2,
                             statusBox.width(), statusBox.height());
            painter.fillRect(pill, QColor(46, 125, 50, 36));
            painter.setPen(QColor(0x2E7D32));
            painter.drawText(pill, Qt::AlignCenter, status);

            const QRect texts(card.left() + 68, card.top() + 10, pill.left() - 14 - (card.left() + 68), 48);
            QString subtitle = (text(entry["target_type"]) == QLatin1String("both") ? QStringLiteral("Both")
                                                                                     : QStringLiteral("Customers")) +
                               QStringLiteral(" · ≈") + QString::number(entry["estimated_audience"].get<int>());
            const int sent = entry["stats"]["total_recipients"].get<int>();
            if (sent >= 1) subtitle += QStringLiteral(" · sent ") + QString::number(sent);
            const QDateTime when = QDateTime::fromString(text(entry["sent_at"]), Qt::ISODateWithMs).toLocalTime();
            subtitle += QStringLiteral(" · ") + english.toString(when, QStringLiteral("MMM d, h:mm AP"));
            painter.setFont(titleFont);
            painter.setPen(palette().color(QPalette::WindowText));
            const QString title = text(entry["title"]["en"]);
            painter.drawText(texts.adjusted(0, 0, 0, -24), Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(title, Qt::ElideRight, texts.width()));
            painter.setFont(subtitleFont);
            painter.setPen(QColor(0x757575));
            painter.drawText(texts.adjusted(0, 24, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(subtitle, Qt::ElideRight, texts.width()));
        }
    }

private:
    const Json *entries_ = nullptr;
};

// Processor time of this thread: a machine shared with other work stretches the wall clock of
// one phase more than another's, not the time spent in it.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Per iteration: parsing alone (the former floor), the floor, then the path (parse, read every
// record, hand the list to the hub's history list and draw the first screen). The iteration's time
// is the path's.
void BM_ReadAndShowHistory(benchmark::State &state) {
    const int entries = int(state.range(0));
    const std::string answer = historyText(entries);
    PlainHistory plain;
    plain.resize(1280, 800);
    plain.show();
    std::unique_ptr<NotificationHubList> list(makeHistoryList(nullptr));
    list->resize(1280, 800);
    list->show();
    QCoreApplication::processEvents();
    QList<PlatformNotification> items;
    double floorSeconds = 0, parseSeconds = 0, pathSeconds = 0;
    for (auto _ : state) {
        double started = threadSeconds();
        {
            Json parsed = Json::parse(answer);
            benchmark::DoNotOptimize(parsed);
        }
        parseSeconds += threadSeconds() - started;

        started = threadSeconds();
        {
            const Json parsed = Json::parse(answer);
            plain.paint(&parsed["data"]);
            QCoreApplication::processEvents();
            plain.forget();
        }
        floorSeconds += threadSeconds() - started;

        started = threadSeconds();
        {
            const Json parsed = Json::parse(answer);
            items = platformNotificationsFrom(parsed["data"]);
            list->showRows(int(items.size()), [&items](int row, QWidget *parent) { return historyCard(items[row], {}, parent); });
            // The cards just shown ask for their paint: the event loop draws the screen once, as
            // in the application (a forced repaint before it drew every card twice).
            QCoreApplication::processEvents();
        }
        const double path = threadSeconds() - started;
        pathSeconds += path;
        state.SetIterationTime(path);
    }
    const double runs = double(state.iterations());
    state.counters["entries"] = entries;
    state.counters["rows_built"] = list->lazyList()->builtCount();
    state.counters["floor_ms"] = floorSeconds * 1e3 / runs;
    state.counters["parse_ms"] = parseSeconds * 1e3 / runs;
    if (floorSeconds > 0) state.counters["ratio"] = pathSeconds / floorSeconds;
    if (parseSeconds > 0) state.counters["ratio_to_parse"] = pathSeconds / parseSeconds;
}
BENCHMARK(BM_ReadAndShowHistory)->Arg(1000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace bench_broadcast_history_detail

int main(int argc, char **argv) {
    // The store's zone (UTC+7 all year), whatever the machine's.
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "Asia/Phnom_Penh");
    return runGuiBenchmarks<QApplication>(argc, argv);
}
