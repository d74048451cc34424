#pragma once

// Combo boxes, spin boxes and sliders inside a scrolling area leave the wheel to the area unless
// they have the focus: a person scrolling a form changes nothing by passing over them. One filter
// on the application reaches every screen; it also stops the wheel from giving these controls
// the focus, so only a click or Tab lets the wheel change them.

class QCoreApplication;

// Installs the filter on `app` once; later calls do nothing.
void installWheelGuard(QCoreApplication *app);
