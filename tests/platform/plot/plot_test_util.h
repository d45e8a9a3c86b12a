/*
 * Feeds synthetic mouse input to plot widgets. The drag and click helpers are sequences of mouse
 * calls, and each event is delivered before its call returns, so a test can check the widget at
 * once.
 */
#pragma once
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace plot_test {

// Sends a mouse event straight to the widget (no window needed).
inline void mouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButton button,
                  Qt::MouseButtons held = Qt::NoButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Qt counts a pressed button among the held ones, but not a released one, so callers pass only
    // the other buttons.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        held |= button;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, mods);
    QApplication::sendEvent(w, &e);
}

inline void drag(QWidget* w, QPointF from, QPointF to)
{
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton);
}

inline void click(QWidget* w, QPointF at, Qt::MouseButton b = Qt::LeftButton)
{
    mouse(w, QEvent::MouseButtonPress, at, b);
    mouse(w, QEvent::MouseButtonRelease, at, b);
}

} // namespace plot_test
