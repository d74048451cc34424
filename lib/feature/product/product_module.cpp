/*
 * Fills the locator with the product feature's two repositories and the factories for its three
 * state objects. Each factory looks up its dependencies when it runs, not at registration, so
 * those services may be registered later. The lambdas hold the locator by reference, so it must
 * outlive them.
 */
#include "feature/product/product_module.h"

#include "core/di/module_rules.h"
#include "core/platform/preferences.h"
#include "feature/pos/printing/thermal_printer_service.h"
#include "feature/product/eproduct/data/eproduct_repository_impl.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/product/presentation/label/product_label_cubit.h"
#include "feature/product/presentation/product_create_bloc.h"
#include "feature/product/presentation/product_list_bloc.h"

namespace product {

void registerProduct(Locator &locator) {
    registerRepository<ProductRepository, ProductRepositoryImpl>(locator);
    registerRepository<EProductRepository, EProductRepositoryImpl>(locator);
    locator.registerFactory<ProductListBloc>(
        [&locator] { return std::make_shared<ProductListBloc>(locator.get<ProductRepository>()); });
    locator.registerFactory<ProductCreateBloc>(
        [&locator] { return std::make_shared<ProductCreateBloc>(locator.get<ProductRepository>()); });
    // The printer service is looked up by name, so one must be registered under exactly
    // "label_printer_service" before the first label cubit is made.
    locator.registerFactory<ProductLabelCubit>([&locator] {
        return std::make_shared<ProductLabelCubit>(
            locator.get<pos::ThermalPrinterService>(QStringLiteral("label_printer_service")), locator.get<Preferences>());
    });
}

} // namespace product
