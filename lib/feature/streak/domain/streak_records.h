#pragma once

#include <QList>
#include <QString>

namespace streak {

// One day of the seven-day streak; the page edits coins and bonus coins in place.
struct StreakDayAdmin {
    qint64 day = 0;
    qint64 coins = 0;
    qint64 bonusCoins = 0;  // paid on top; edited on day 7 only
    QString noteEn;
    QString noteKm;
    bool operator==(const StreakDayAdmin &) const = default;
};

inline const QString kStreakDefaultTheme = QStringLiteral("#FFB300");

// The programme's settings; days are held sorted by day number.
struct StreakConfigAdmin {
    bool isEnabled = true;
    QString themeColor = kStreakDefaultTheme;
    QString titleEn;
    QString titleKm;
    QString descriptionEn;
    QString descriptionKm;
    QList<StreakDayAdmin> days;
    bool operator==(const StreakConfigAdmin &) const = default;
};

struct StreakDistribution {
    qint64 day = 0;
    qint64 count = 0;
    bool operator==(const StreakDistribution &) const = default;
};

struct StreakStats {
    qint64 activeParticipants = 0;
    qint64 claimedToday = 0;
    qint64 day7Completions = 0;
    qint64 totalClaims = 0;
    qint64 totalCoinsDistributed = 0;
    QList<StreakDistribution> streakDistribution;
    bool operator==(const StreakStats &) const = default;
};

} // namespace streak
