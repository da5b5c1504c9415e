#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <QWidget>

// The first child of parent of kind T showing text, or null.
template <class T> T* childWithText(QWidget* parent, const QString& text) {
    for (T* child : parent->findChildren<T*>())
        if (child->text() == text)
            return child;
    return nullptr;
}

// The first command of the window's first menu: import a plug-in or a preset.
inline QAction* importAction(QMainWindow& w) {
    return w.menuBar()->actions().at(0)->menu()->actions().at(0);
}
