// Stands in until the media model lands; the file goes when it does.
#include "feature/product/presentation/edit/media_edit_model.h"

namespace product {

MediaEditModel::MediaEditModel(Product, const Json &, Services, EditFieldUpdate, QObject *parent) : QObject(parent) {}
MediaEditModel::~MediaEditModel() = default;

} // namespace product

#include "moc_media_edit_model.cpp"
