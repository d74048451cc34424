#pragma once

#include <QObject>

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

namespace testing_support {

// Every status a holder takes from now on, read as it passes: some, such as "exported", are on
// show only for a moment, which a busy machine can spend before a test looks.
template <typename Holder>
class PassedStatuses {
public:
    using Status = std::decay_t<decltype(std::declval<Holder &>().state().status)>;

    explicit PassedStatuses(Holder *holder) {
        holder->listen(&watch_, [this](const auto &, const auto &now) { seen_.push_back(now.status); });
    }
    bool passed(Status status) const { return std::find(seen_.begin(), seen_.end(), status) != seen_.end(); }
    void clear() { seen_.clear(); }

private:
    std::vector<Status> seen_;
    QObject watch_;
};

} // namespace testing_support
