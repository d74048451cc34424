#pragma once

#include <QString>

// How a payout account id shows while it is not revealed: its first two and last three
// characters around four bullets, six bullets for ids too short to keep any.
QString maskedAccountId(const QString &accountId);
// `text` with every account id in it ("name@bank") masked as above.
QString withAccountIdsMasked(const QString &text);
