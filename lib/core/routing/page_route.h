#pragma once

#include <QString>

#include <any>
#include <functional>

class QWidget;

// A named navigation request: the name and whatever the caller passed along.
struct RouteSettings {
    QString name;
    std::any arguments;
};

// A full-screen page route: the request it answers and how to build its page. The builder gets
// the navigator's page area as parent, so the page finds what is provided above it at once.
struct PageRoute {
    RouteSettings settings;
    std::function<QWidget *(QWidget *parent)> builder;
};
