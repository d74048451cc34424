/*
 * Sets up a host widget as a scrolling page and returns the column that the caller adds its rows
 * to. Both functions install the host's layout themselves, so the host must not have one yet.
 */
#include "shared/scrolling_column.h"

#include "core/widgets/custom_app_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

QVBoxLayout *scrollingColumn(QWidget *host, int maxContentWidth) {
    auto *outer = new QVBoxLayout(host);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(host);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    // The limit includes the column's side margins of 16, so at 600 the rows get at most 568.
    content->setMaximumWidth(maxContentWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return column;
}

TitledScrollingColumn titledScrollingColumn(QWidget *host, const QString &title, int maxContentWidth, int spacing) {
    auto *page = new QVBoxLayout(host);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new CustomAppBar(title, {}, nullptr, host));

    TitledScrollingColumn made;
    made.scroll = new QScrollArea(host);
    made.scroll->setWidgetResizable(true);
    made.scroll->setFrameShape(QFrame::NoFrame);
    made.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(made.scroll);
    auto *centred = new QHBoxLayout(body);
    centred->setContentsMargins(16, 16, 16, 24);
    made.content = new QWidget(body);
    made.content->setMaximumWidth(maxContentWidth);
    // The margins lie outside the limited widget, so the rows can use the full maxContentWidth. No
    // alignment is given, so the layout centres the content: with 868 available and a limit of
    // 600, 134 stays free on either side.
    centred->addWidget(made.content);
    made.column = new QVBoxLayout(made.content);
    made.column->setContentsMargins(0, 0, 0, 0);
    made.column->setSpacing(spacing);
    made.scroll->setWidget(body);
    page->addWidget(made.scroll, 1);
    return made;
}
