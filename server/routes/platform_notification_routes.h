#pragma once

namespace standin {
class Backend;
class DocumentStore;
class Router;

// Broadcast notifications under "super-admin/notifications" (platform administrators only, 403
// for anyone else): templates (list, create, update, delete), "preview-audience" counting the
// seeded customer accounts and store owners, "send" (recorded here, never sent anywhere) and the
// history with its detail and "history/:id/cancel" (scheduled ones only, else 409). A broadcast
// sent now is "sending" for two seconds of the stand-in's clock, a scheduled one from its time;
// then it is sent, partial or failed with results per app.
void addPlatformNotificationRoutes(Router &router, Backend &backend);

namespace seed {
// Two templates and three broadcasts (sent, partial, scheduled a week ahead).
void seedPlatformNotifications(DocumentStore &documents);
} // namespace seed

} // namespace standin
