/*
 * Ranks actions, filters ids and normalises text for the grouping templates, whose sorts call the
 * rank and the sort key for each comparison.
 */
#include "core/utils/permission_grouping.h"

#include <QRegularExpression>

namespace permission_grouping {

// The position of the matching list is the rank, whatever the case: "Edit" becomes "edit", found
// in the third list, so 2.
int permissionOrder(const QString &action) {
    static const QList<QStringList> ranks = {
        {QStringLiteral("read"), QStringLiteral("view"), QStringLiteral("list"), QStringLiteral("get")},
        {QStringLiteral("create"), QStringLiteral("add"), QStringLiteral("post")},
        {QStringLiteral("update"), QStringLiteral("edit"), QStringLiteral("write"), QStringLiteral("put"),
         QStringLiteral("patch")},
        {QStringLiteral("delete"), QStringLiteral("remove"), QStringLiteral("destroy")},
    };
    const QString lower = action.toLower();
    for (int rank = 0; rank < ranks.size(); ++rank)
        if (ranks.at(rank).contains(lower)) return rank;
    // One past the last list's index, so unknown actions sort after the known ones.
    return 4;
}

bool isAssignableId(const QString &id) {
    static const QRegularExpression hex(QStringLiteral("^[a-fA-F0-9]{24}$"));
    // Trimmed only for the test; a caller that sends the id must trim it too, as `assignableIds`
    // does.
    return hex.match(id.trimmed()).hasMatch();
}

QStringList assignableIds(const QStringList &ids) {
    QStringList kept;
    for (const QString &id : ids)
        if (isAssignableId(id)) kept << id.trimmed();
    return kept;
}

QString sortKey(const QString &text) { return text.trimmed().toLower(); }

} // namespace permission_grouping
