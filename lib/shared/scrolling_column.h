#pragma once

class QScrollArea;
class QString;
class QVBoxLayout;
class QWidget;

// Fills `host` with a frameless scroll area and hands back the padded column inside it, so a
// tab's rows scroll when the window is short. The content stops widening at maxContentWidth.
QVBoxLayout *scrollingColumn(QWidget *host, int maxContentWidth = (1 << 24) - 1); // Qt's widget size limit

struct TitledScrollingColumn {
    QScrollArea *scroll = nullptr;
    QWidget *content = nullptr;  // parent for the column's widgets
    QVBoxLayout *column = nullptr;
};

// Fills `host` with an app bar titled `title` over a frameless scroll area that never scrolls
// sideways; the column inside is centred and stops widening at maxContentWidth.
TitledScrollingColumn titledScrollingColumn(QWidget *host, const QString &title, int maxContentWidth, int spacing);
