#pragma once
// Component ownership, kept apart from Qt's parent/child tree.
//
// A *component* is a window, frame or control that takes part in naming, lookup and XML
// persistence. Each one has an owner (none for a window that stands on its own) and owns an
// ordered list of components. Qt's parent decides only painting and lifetime: Qt's internal
// child widgets are never components, so they never reach a setup file or a settings section.
//
// Two ways in:
//  - set_owner(this, owner) in a constructor (owner nullptr for a window without owner: a
//    form). Used for forms and for anything that is not simply placed on a form.
//  - Controls placed on a form or frame need no call. A widget that set_owner never saw is a
//    component when it has a name, is of one of our classes (not Qt's own) and lies on a form
//    or frame; the nearest such form or frame above it is its owner. Between the two, only
//    widgets that are no component (Qt's own, unnamed) and panels may lie: a named widget
//    inside a control (the buttons of a navigator) is a part of that control, not a
//    component. This is decided when asked, so reparenting and renaming need no bookkeeping,
//    and platform widgets, which cannot see this registry, take part like any other.
//    Classes say what they are with class information (inherited; "false" in a derived
//    class turns it off):
//        Q_CLASSINFO("owns_controls", "true")   a form or frame: owner of the controls on it
//        Q_CLASSINFO("holds_controls", "true")  a panel: the controls on it belong to the
//                                               form or frame it lies on
// The component's name is its objectName. Lifetime stays with Qt: the registry never deletes
// anything and forgets a component when it is destroyed (what it owned is then without owner).
// GUI thread only.
#include <QList>
#include <QString>

class QObject;
class QWidget;

// Makes component a component owned by owner, appended at the end of owner's list; a new owner
// moves it. owner nullptr registers a root component, found by find_global_component.
void set_owner(QObject* component, QObject* owner);
// Takes component out of its owner's list; it stays a component, without owner.
void remove_owner(QObject* component);
bool is_component(const QObject* object);
QObject* owner_of(const QObject* component);
// The components owner owns, in ownership order: those given to it by set_owner, then the
// controls placed on it in Qt's child order (depth first).
QList<QObject*> owned_components(const QObject* owner);
// The component owned by owner with that name, ignoring case; nullptr for an empty name.
QObject* find_component(const QObject* owner, const QString& name);
// The root component (registered without owner) of that name, ignoring case.
QObject* find_global_component(const QString& name);
// The control a control lies on: its nearest ancestor widget that is a component; nullptr for
// a window.
QWidget* parent_control(const QWidget* control);
// What the class information of object's class says (see above).
bool owns_controls(const QObject* object);
bool holds_controls(const QObject* object);

// A name as the program builds names: a letter or "_", then letters, digits or "_".
bool is_identifier(const QString& text);
// A name or a dotted path of names.
bool is_component_path(const QString& text);
// A component named by path: "Name" among the components of reference's owner, or
// "Root.Name.Name" from a root component down. nullptr when not found or when a part of the
// path is no identifier.
QObject* resolve_component_path(const QString& path, const QObject* reference);
