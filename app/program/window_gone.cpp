#include "app/program/window_gone.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

namespace {

class window_gone_filter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        if ((ev->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
            return false;
        const xcb_window_t gone = reinterpret_cast<const xcb_destroy_notify_event_t*>(ev)->window;
        // Qt's own destruction of a window drops the id first: only a window still shown under
        // that id was destroyed by someone else.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->internalWinId() == gone)
                QMetaObject::invokeMethod(
                    w, [p = QPointer<QWidget>(w)] {
                        if (p)
                            p->close();
                    },
                    Qt::QueuedConnection);
        return false;
    }
};

} // namespace

void close_windows_destroyed_from_outside()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    static window_gone_filter filter;
    qApp->installNativeEventFilter(&filter);
}
