#pragma once

class QVBoxLayout;
class QWidget;

// Fills `host` with a frameless scroll area and hands back the padded column inside it, so a
// tab's rows scroll when the window is short. The content stops widening at maxContentWidth.
QVBoxLayout *scrollingColumn(QWidget *host, int maxContentWidth = (1 << 24) - 1); // Qt's widget size limit
