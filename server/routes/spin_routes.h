#pragma once

namespace standin {
class Backend;
class Router;
class DocumentStore;

// Spin-the-wheel games for platform administrators only (403 otherwise); every route answers 400
// ("device_required") without "X-Device-Id". GET/POST "super-admin/spin/games", GET/PUT/DELETE
// ".../games/<id>" (a delete takes the game's slices and spins along), POST ".../games/<id>/activate"
// ({"is_active": true or false}; a game goes live only with two enabled slices), POST
// "super-admin/spin/items" (with "game_id"), PUT/DELETE ".../items/<id>", PUT ".../items/reorder"
// ({"game_id", "item_ids": every slice of the game once}), GET "super-admin/spin/stats" (optional
// "game_id") from the recorded spins. Values a real server refuses answer 422.
void addSpinRoutes(Router &router, Backend &backend);

namespace seed {
// Two games with slices of every reward type (coupon slices with categories) and recorded spins.
void seedSpinGames(DocumentStore &documents);
} // namespace seed

} // namespace standin
