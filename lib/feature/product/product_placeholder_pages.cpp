#include "feature/product/product_placeholder_pages.h"

#include "moc_product_placeholder_pages.cpp"
