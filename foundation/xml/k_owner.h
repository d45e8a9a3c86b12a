#pragma once
// Component ownership, kept apart from Qt's parent/child tree.
//
// A *component* is a window, frame or control that takes part in naming, lookup and XML
// persistence. Each one has an owner (none for a window that stands on its own) and owns an
// ordered list of components. Qt's parent decides only painting and lifetime: Qt's internal
// child widgets are never components, so they never reach a setup file or a settings section.
//
// Adopting it takes one call in the constructor:
//     set_owner(this, owner);      // owner nullptr for a window without owner (a form)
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
// The components owner owns, in ownership order.
QList<QObject*> owned_components(const QObject* owner);
// The component owned by owner with that name, ignoring case; nullptr for an empty name.
QObject* find_component(const QObject* owner, const QString& name);
// The root component (registered without owner) of that name, ignoring case.
QObject* find_global_component(const QString& name);
// The control a control lies on: its nearest ancestor widget that is a component.
QWidget* parent_control(const QWidget* control);

// A name as the program builds names: a letter or "_", then letters, digits or "_".
bool is_identifier(const QString& text);
// A name or a dotted path of names.
bool is_component_path(const QString& text);
// A component named by path: "Name" among the components of reference's owner, or
// "Root.Name.Name" from a root component down. nullptr when not found or when a part of the
// path is no identifier.
QObject* resolve_component_path(const QString& path, const QObject* reference);
