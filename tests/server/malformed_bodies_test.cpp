#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "routes/router.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <map>
#include <set>

using testing_support::StandinServer;
namespace demo = testing_support::demo;

namespace {

// The keys the routes read, as they are named across the stand-in.
const char *const kReadKeys =
    "access_level account_id action action_buttons activated_at active address amount amount_cents analytics "
    "analytics_export ancestors answer_delay_ms app_type applicable_categories approved approved_at approved_by "
    "area_id area_name area_price_rules area_type assignmentId attributes auto_renew avatar_url "
    "bakong_account_number bakong_transaction_id balance balance_after balance_after_cents balance_cents band "
    "banner_url barcode batch_number bin_location bonus_coins boost_priority boosted_until brand brand_id by "
    "capacity capacity_unit card_sales cash_sales cashier_id categories category category_id category_ids "
    "category_type chat_id chat_type chunk chunkIndex chunk_index city city_district claimed_at closed_at "
    "closing_cash cod_available_provinces cod_enabled code code_prefix coin_price coins coins_awarded coins_earned "
    "coins_spent color comment commission_rate contact_email contentType conversion_rate cost_per_spin cost_price "
    "count country country_code coupon_code coupon_config coupon_discount created_at currency currency_rate "
    "current_period_end customer customer_id customer_name customer_phone customer_type data date_from date_to day "
    "days decision deep_link delay_ms delivery_mode description device_id discount_amount discount_percentage "
    "discount_total discount_type discount_value display_name dispute_status district_id ecommerce_status "
    "ecommerce_submission_at economy email email_verified enabled_item_count end_at ends_at entry_id error "
    "error_code estimated_audience estimated_days event exchange_rate expires_at expires_ms expiry_date "
    "expiry_days failed featured_store fee fetch_all filename filters first_name flag_reason flagged "
    "follower_notifications follower_notifications_per_month fraud free_spins_per_day from_date from_tier "
    "fulfillment_status game_id gender grace_until group_name has_ordered has_variants hidden_from_stores "
    "highlights house_number hs_code icon icon_url id identifier image image_hash image_id image_ids image_url "
    "images interval inventories inventory_item_id is_active is_closed is_cod is_cover is_default is_enabled "
    "is_global is_jackpot is_leaf is_low_stock is_system is_test item_count item_discount_pct item_ids items "
    "kyc_status label_en label_km language last_count_date last_name last_seen_at lat latitude level "
    "lifetime_earned lifetime_spent limit limits line_total lines linked linked_at location_count location_default "
    "location_id logo logo_url lon longitude low_stock_only loyalty_tier loyalty_tiers max max_price "
    "max_spins_per_day md5 message message_key metadata method mfa_enabled min min_order_total min_price "
    "min_total_spent mode module monthly_price must_change_password name name_km new_password note notes oid_form "
    "opened_at opening_float operating_hours options order order_count order_ids order_number order_source "
    "order_status original_price otp_provider owner owner_id page paid_at parent_category_id parent_id password "
    "payment payment_method payment_method_type payment_status payout_reference pending performed_by period_end "
    "permission permission_id permission_ids phone phone_number placed_at placement platform pos_status postcode "
    "precision price primary_category primary_category_id printed_at priority processed_at product product_count "
    "product_id product_limit product_name product_type_restrictions product_variant profile_photo profile_picture "
    "province province_id provinces purpose push_enabled qr_expires_at qr_md5 qr_sales qr_string qty_sold quantity "
    "quantity_change quantity_incoming quantity_limit quantity_reserved quantity_sold query_type rating read "
    "reason receipt_number recipients redeem_rate reference reference_id reference_number reference_type "
    "refresh_token remarks reorder_level reply reserved reserved_cents resource restock results revenue reverse "
    "reversed reversed_coins reviewed_at road roleId role_id role_ids routing_mode sale_order_status sale_price "
    "schedule_at score seller selling_price sending_until_ms sent_at serial_number shift_id shipping_address "
    "shipping_images sku slug sort_order special_handling split_card split_cash spun_at start_at starts_at state "
    "stats status step stock stock_quantity store storeId store_count store_id store_name store_statuses "
    "sub_total_amount subscriber_count subtotal suburb support suspended suspended_reason symbol tagline "
    "target_type tax_amount tax_total temp_token temperature_zone template_id terminal_id text theme_color "
    "thumbnail_url tier title to_date to_tier total totalChunks totalSize total_amount total_discounts_given "
    "total_failed total_inventory_value total_product_count total_recipients total_revenue total_sales_count "
    "total_sku_count total_spent total_spins total_tax_collected town transaction_id transaction_type type unit "
    "unit_cost unit_price unit_type until_ms updated_at uploadId url user userId user_id user_ids user_name "
    "user_type username value variant variant_id variant_name variant_sku variants verification_status "
    "version_config video_url warehouse warehouse_id weight win_rate yearly_price ";

// A value of each JSON kind, and a few a reader may not expect of its kind.
const Json kOddValues[] = {"x", "", 7, -1, 2.5, 1e300, 18446744073709551615u, true, false, nullptr,
                           Json::array(), Json::array({1}), Json::object(), Json{{"a", 1}}};

constexpr int kParts = 4;
const QByteArray kFormBoundary = "sweep-boundary-7f3a";

// Bodies that are not an object, or not JSON at all.
const QByteArray kBrokenBodies[] = {"[]", "\"text\"", "7", "null", "{", "{\"name\":\"\xff\xfe\"}", "{\"name\":\"\\udc00\"}",
                                    "{}", "{\"a\":1,\"a\":[]}"};

QStringList stems(const QString &text) {
    QStringList found;
    for (QString word : text.split(QRegularExpression(QStringLiteral("[/_-]")), Qt::SkipEmptyParts)) {
        if (word.startsWith(QLatin1Char(':'))) continue;
        if (word.endsWith(QLatin1String("ies"))) word = word.chopped(3) + QLatin1Char('y');
        else if (word.endsWith(QLatin1Char('s'))) word.chop(1);
        found << word;
    }
    return found;
}

// Sends every write route of the route table bodies of the wrong shape: each answer is a refusal
// in words or a success, never a failure of the server.
struct MalformedBodies : ::testing::TestWithParam<int> {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString seller, admin;
    std::map<QString, QString> idOfCollection;  // a seeded id of each collection, PP01's where it has one
    QStringList keys = QString::fromLatin1(kReadKeys).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList faults;

    void SetUp() override {
        signInBoth();
        buildBodies();
        auto rows = standin.server().backend().database().run(QStringLiteral(
            "SELECT collection, id, json_extract(body, '$.store_id') = ? FROM documents ORDER BY seq"),
            {demo::storePhnomPenhId()});
        std::set<QString> own;
        while (rows.next()) {
            const QString collection = rows.value(0).toString();
            if (own.count(collection)) continue;
            if (rows.value(2).toBool()) own.insert(collection);
            else if (idOfCollection.count(collection)) continue;
            idOfCollection[collection] = rows.value(1).toString();
        }
    }

    void signInBoth() {
        seller = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
        admin = signIn(http, standin.appToken(), demo::admin()).accessToken;
    }

    // The ids to put in a route's placeholders: one that names nothing and those of the
    // collections whose names share a word with the path.
    QStringList idsFor(const standin::Router::Route &route) const {
        QStringList ids{QStringLiteral("0123456789abcdef01234567")};
        const QStringList words = stems(route.segments.join(QLatin1Char('/')));
        for (const auto &[collection, id] : idOfCollection)
            for (const auto &word : stems(collection))
                if (word.size() > 2 && words.contains(word) && !ids.contains(id) && ids.size() < 2) ids << id;
        return ids;
    }

    enum class Who { app, seller, admin };
    std::vector<Who> callersOf(const standin::Router::Route &route) const {
        switch (route.access.caller) {
        case standin::Caller::appToken: return {Who::app};
        case standin::Caller::appOrSession: return {Who::app, Who::seller};
        default: return {route.segments.join(QLatin1Char('/')).contains(QLatin1String("admin")) ? Who::admin : Who::seller};
        }
    }
    QString tokenOf(Who who) const { return who == Who::app ? standin.appToken() : who == Who::seller ? seller : admin; }

    // Objects whose keys hold values of the wrong kind: one kind in every key, then mixed kinds,
    // so a check of one key does not hide a reader of the next. Built once: the keys are many.
    std::vector<QByteArray> oneKindBodies, mixedBodies;
    void buildBodies() {
        for (const auto &value : kOddValues) {
            Json body = Json::object();
            for (const auto &key : keys) body[key.toStdString()] = value;
            oneKindBodies.push_back(QByteArray::fromStdString(body.dump()));
        }
        QRandomGenerator random(1);
        for (int i = 0; i < 31; ++i) {
            Json body = Json::object();
            for (const auto &key : keys)
                if (random.bounded(3) == 0) body[key.toStdString()] = kOddValues[random.bounded(int(std::size(kOddValues)))];
            mixedBodies.push_back(QByteArray::fromStdString(body.dump()));
        }
    }
    std::vector<QByteArray> shapedBodies(quint32 round) const {
        std::vector<QByteArray> out = oneKindBodies;
        for (quint32 i = 0; i < 6; ++i) out.push_back(mixedBodies[(round * 6 + i) % mixedBodies.size()]);
        return out;
    }

    // Forms whose every key holds the same odd text, with files of the names the upload routes
    // read holding bytes of no picture.
    std::vector<QByteArray> formBodies() const {
        std::vector<QByteArray> out;
        for (const QByteArray &text : {QByteArray("\xff\xfe"), QByteArray("x"), QByteArray("{\"a\":[")}) {
            QByteArray body;
            for (const auto &key : keys)
                body += "--" + kFormBoundary + "\r\nContent-Disposition: form-data; name=\"" + key.toLatin1() + "\"\r\n\r\n" + text + "\r\n";
            for (const char *file : {"file", "icon", "banner", "logo", "image", "chunk", "video"})
                body += "--" + kFormBoundary + "\r\nContent-Disposition: form-data; name=\"" + file +
                        "\"; filename=\"a.png\"\r\nContent-Type: image/png\r\n\r\n" + text + "\r\n";
            out.push_back(body + "--" + kFormBoundary + "--\r\n");
        }
        return out;
    }

    void probe(const QByteArray &method, const QString &path, const QByteArray &body, Who who, bool form = false) {
        QList<QPair<QByteArray, QByteArray>> headers{{"X-Device-Id", "sweep"}};
        if (form) headers.append({"Content-Type", "multipart/form-data; boundary=" + kFormBoundary});
        const auto answer = http.sendRaw(method, path, body, tokenOf(who), {}, headers);
        if (answer.status == 401 && who != Who::app) {  // a route ended the session
            signInBoth();
            return;
        }
        if (answer.status >= 500 || answer.status == 0)
            faults << QStringLiteral("%1 %2 %3 -> %4 %5").arg(QString::fromLatin1(method), path, QString::fromUtf8(body.left(160)))
                          .arg(answer.status).arg(QString::fromUtf8(answer.body.left(160)));
        else if (answer.status >= 400 && answer.message().trimmed().isEmpty())
            faults << QStringLiteral("%1 %2 -> %3 without words").arg(QString::fromLatin1(method), path).arg(answer.status);
    }
};

// The routes in four parts (the parameter picks one), so the shards share them out.
TEST_P(MalformedBodies, EveryWriteRouteAnswersABodyOfTheWrongShapeWithARefusalInWords) {
    std::vector<standin::Router::Route> routes;
    for (const auto &route : standin.server().router().routes()) {
        if (route.access.caller == standin::Caller::none) continue;  // scripted test routes
        if (route.method == QLatin1String("POST") || route.method == QLatin1String("PUT") || route.method == QLatin1String("PATCH"))
            routes.push_back(route);
    }
    // Removals last: they take the seeded records the other routes write to.
    for (const auto &route : standin.server().router().routes())
        if (route.method == QLatin1String("DELETE")) routes.push_back(route);
    ASSERT_GT(routes.size(), 100u);

    const auto forms = formBodies();
    quint32 round = 0;
    for (std::size_t i = GetParam(); i < routes.size(); i += kParts) {
        const auto &route = routes[i];
        const auto ids = idsFor(route);
        const auto callers = callersOf(route);
        const auto pathWith = [&route](const QString &id) {
            QStringList segments = route.segments;
            for (auto &segment : segments)
                if (segment.startsWith(QLatin1Char(':'))) segment = id;
            return segments.join(QLatin1Char('/'));
        };
        // A body that is no object is refused before any key is read: one path and caller do.
        for (const auto &body : kBrokenBodies) probe(route.method.toLatin1(), pathWith(ids.last()), body, callers.front());
        for (const auto &body : forms) probe(route.method.toLatin1(), pathWith(ids.last()), body, callers.front(), true);
        for (const auto &id : ids)
            for (const auto who : callers)
                for (const auto &body : shapedBodies(round++)) probe(route.method.toLatin1(), pathWith(id), body, who);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Parts, MalformedBodies, ::testing::Range(0, kParts));

} // namespace
