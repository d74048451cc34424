// The store's takings answer one right wherever they show: the overview's figures and the sales
// and financial reports alike ask "analytics: view"; the reports screen's own shift, terminal and
// stock reports ask "report: view".
#include "standin_http.h"

#include "support/added_staff.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

namespace figure_rights_test {

using testing_support::StandinServer;
namespace demo = testing_support::demo;

TEST(FigureRights, EveryRouteOfTheSameFiguresAnswersTheSameRight) {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    const QString bb01 = demo::storeBattambangId();
    const auto tokenOf = [&](const demo::Account &account) { return signIn(http, standin.appToken(), account, bb01).accessToken; };
    const struct Member {
        const char *name;
        QString token;
        bool figures;  // holds "analytics.view"
        bool reports;  // holds "report.view"
    } members[] = {
        {"the manager: reports only", tokenOf(demo::shop()), false, true},
        {"analytics only", tokenOf(testing_support::addStaff(standin, bb01, QStringLiteral("figures_only"), {QStringLiteral("analytics.view")})),
         true, false},
        {"the accountant: both", tokenOf(demo::accountant()), true, true},
        {"neither: an order clerk", tokenOf(demo::orderView()), false, false},
    };
    const struct Route {
        const char *path;
        bool takings;  // else the reports screen's own
    } routes[] = {
        {"stores/profit-and-loss", true},    {"stores/overview/summary-cards", true}, {"stores/revenue", true},
        {"reports/financial", true},         {"reports/financial/comparison", true},  {"reports/sales", true},
        {"reports/shifts", false},           {"reports/terminals", false},            {"reports/inventory", false},
    };
    for (const auto &member : members) {
        for (const auto &route : routes) {
            SCOPED_TRACE(std::string(member.name) + " " + route.path);
            const QString path = QString::fromLatin1(route.path);
            QUrlQuery query;
            if (path.startsWith(QLatin1String("stores/"))) query.addQueryItem(QStringLiteral("period"), QStringLiteral("30d"));
            const auto answer = http.send("GET", path, std::nullopt, member.token, query);
            const bool allowed = route.takings ? member.figures : member.reports;
            EXPECT_EQ(answer.status, allowed ? 200 : 403) << answer.body.toStdString();
        }
    }
}

} // namespace figure_rights_test
