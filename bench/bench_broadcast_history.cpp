// A broadcast history of 5,000 entries read from its JSON answer and shown in the hub's history
// list with the hub's own cards, against parsing the same JSON alone (the floor). Only the rows in
// view are built, so the ratio stays near what the conversion costs, whatever the history's length.
#include "gui_benchmark_main.h"
#include "feature/platform_notification/data/platform_notification_json.h"
#include "shared/lazy_card_list.h"
#include "feature/platform_notification/presentation/notification_hub_page.h"

#include <QApplication>
#include <QCoreApplication>

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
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

std::map<int, double> g_parseFloor;  // seconds per parse, by entries

double secondsSince(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void BM_ParseHistoryJson(benchmark::State &state) {
    const int entries = int(state.range(0));
    const std::string text = historyText(entries);
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Json parsed = Json::parse(text);
        benchmark::DoNotOptimize(parsed);
    }
    g_parseFloor[entries] = secondsSince(started) / double(state.iterations());
    state.counters["entries"] = entries;
}
BENCHMARK(BM_ParseHistoryJson)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Parse, read every record, hand the list to the hub's history list and draw the first screen.
void BM_ReadAndShowHistory(benchmark::State &state) {
    const int entries = int(state.range(0));
    const std::string text = historyText(entries);
    NotificationHubList list(kHistoryCardHeight, nullptr);
    list.resize(1280, 800);
    list.show();
    QCoreApplication::processEvents();
    QList<PlatformNotification> items;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const Json parsed = Json::parse(text);
        items = platformNotificationsFrom(parsed["data"]);
        list.showRows(int(items.size()), [&items](int row, QWidget *parent) { return historyCard(items[row], {}, parent); });
        list.lazyList()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    const double perRead = secondsSince(started) / double(state.iterations());
    state.counters["entries"] = entries;
    state.counters["rows_built"] = list.lazyList()->builtCount();
    if (auto it = g_parseFloor.find(entries); it != g_parseFloor.end() && it->second > 0)
        state.counters["ratio"] = perRead / it->second;
}
BENCHMARK(BM_ReadAndShowHistory)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace bench_broadcast_history_detail

int main(int argc, char **argv) { return runGuiBenchmarks<QApplication>(argc, argv); }
