#pragma once

// Placeholder until the POS state holders land.

#include "core/services/box_store.h"
#include "feature/pos/customer_display_placeholders.h"
#include "feature/pos/pos_repository_placeholder.h"
#include "feature/pos/presentation/bakong_cubit.h"
#include "feature/pos/presentation/payment_cubit.h"
#include <memory>
#include <utility>

class ApiClient;

namespace pos {

class CurrencyRepository {
public:
    virtual ~CurrencyRepository() = default;
};

class CurrencyRepositoryImpl final : public CurrencyRepository {
public:
    CurrencyRepositoryImpl(std::shared_ptr<RecordBox> auditLogBox, std::shared_ptr<RecordBox> rateHistoryBox)
        : auditLogBox(std::move(auditLogBox)), rateHistoryBox(std::move(rateHistoryBox)) {}
    std::shared_ptr<RecordBox> auditLogBox;
    std::shared_ptr<RecordBox> rateHistoryBox;
};

class CurrencyCubit {
public:
    explicit CurrencyCubit(std::shared_ptr<CurrencyRepository> repository)
        : repository(std::move(repository)) {}
    std::shared_ptr<CurrencyRepository> repository;
};

// The state holders built on the POS repository alone.
template <class Tag>
class PosRepositoryHolder {
public:
    explicit PosRepositoryHolder(std::shared_ptr<PosRepository> repository)
        : repository(std::move(repository)) {}
    std::shared_ptr<PosRepository> repository;
};

class PosProductCubit final : public PosRepositoryHolder<PosProductCubit> { using PosRepositoryHolder::PosRepositoryHolder; };
class CustomerCubit final : public PosRepositoryHolder<CustomerCubit> { using PosRepositoryHolder::PosRepositoryHolder; };
class SaleHistoryCubit final : public PosRepositoryHolder<SaleHistoryCubit> { using PosRepositoryHolder::PosRepositoryHolder; };
class ShiftReportCubit final : public PosRepositoryHolder<ShiftReportCubit> { using PosRepositoryHolder::PosRepositoryHolder; };


} // namespace pos
