#include "foundation/xml/k_owner.h"

#include "foundation/xml/xml_props.h"

#include <QHash>
#include <QMetaClassInfo>
#include <QObject>
#include <QWidget>

#include <cstring>

namespace {

struct Entry {
    QObject* owner = nullptr;
    QList<QObject*> owned;
    bool component = false;
    bool root = false;     // registered without owner
    bool watched = false;  // destroyed() is connected
};

// Never freed: objects may still be destroyed while statics are torn down.
QHash<const QObject*, Entry>& registry()
{
    static auto* r = new QHash<const QObject*, Entry>;
    return *r;
}

void forget(QObject* object)
{
    auto& r = registry();
    auto it = r.find(object);
    if (it == r.end()) return;
    const Entry e = it.value();
    r.erase(it);
    if (e.owner) {
        auto o = r.find(e.owner);
        if (o != r.end()) o->owned.removeAll(object);
    }
    for (QObject* c : e.owned) {
        auto o = r.find(c);
        if (o != r.end()) o->owner = nullptr;
    }
}

Entry& entry(QObject* object)
{
    Entry& e = registry()[object];
    if (!e.watched) {
        e.watched = true;
        QObject::connect(object, &QObject::destroyed, forget);
    }
    return e;
}

// Registered by set_owner (and not forgotten since).
const Entry* registered(const QObject* object)
{
    auto& r = registry();
    auto it = r.constFind(object);
    return it != r.constEnd() && it->component ? &it.value() : nullptr;
}

bool class_flag(const QObject* object, const char* key)
{
    const QMetaObject* meta = object->metaObject();
    const int i = meta->indexOfClassInfo(key);
    return i >= 0 && std::strcmp(meta->classInfo(i).value(), "true") == 0;
}

// A named widget of our classes, not a window: what may be a placed control.
bool placeable(const QObject* object)
{
    if (!object->isWidgetType() || static_cast<const QWidget*>(object)->isWindow()) return false;
    return !object->objectName().isEmpty() && !xmlprops::is_qt_class(object->metaObject());
}

// Whether the controls inside widget still belong to the form or frame above it.
bool passes_through(const QObject* widget)
{
    if (owns_controls(widget)) return false;
    return holds_controls(widget) || !(registered(widget) || placeable(widget));
}

// The form or frame a placed control belongs to; nullptr when it is none.
QObject* placed_owner(const QObject* object)
{
    if (!placeable(object)) return nullptr;
    for (QObject* p = object->parent(); p && p->isWidgetType(); p = p->parent()) {
        if (owns_controls(p)) return p;
        if (static_cast<QWidget*>(p)->isWindow() || !passes_through(p)) return nullptr;
    }
    return nullptr;
}

void collect_placed(const QObject* container, QList<QObject*>& out)
{
    for (QObject* c : container->children()) {
        if (!c->isWidgetType() || static_cast<QWidget*>(c)->isWindow()) continue;
        if (!registered(c) && placeable(c)) out.append(c);
        if (passes_through(c)) collect_placed(c, out);
    }
}

} // namespace

void set_owner(QObject* component, QObject* owner)
{
    if (!component) return;
    // An owner may not be owned, at any depth, by its own component. (The walk is bounded:
    // reparenting can still close a loop through placed controls.)
    int depth = 0;
    for (QObject* o = owner; o; o = owner_of(o))
        if (o == component || ++depth > 10000) return;
    if (owner) entry(owner);
    entry(component);
    auto& r = registry();  // no insertions below: references stay valid
    Entry& e = r[component];
    e.component = true;
    e.root = owner == nullptr;
    if (e.owner == owner) return;
    QObject* previous = e.owner;
    e.owner = owner;
    if (previous) {
        auto o = r.find(previous);
        if (o != r.end()) o->owned.removeAll(component);
    }
    if (owner) r.find(owner)->owned.append(component);
}

void remove_owner(QObject* component)
{
    if (!component) return;
    if (!registered(component)) {
        // A placed control: it stays a component, now without owner.
        if (!is_component(component)) return;
        entry(component).component = true;
        return;
    }
    auto& r = registry();
    auto it = r.find(component);
    if (!it->owner) return;
    QObject* owner = it->owner;
    it->owner = nullptr;
    auto o = r.find(owner);
    if (o != r.end()) o->owned.removeAll(component);
}

bool is_component(const QObject* object)
{
    if (!object) return false;
    if (registered(object)) return true;
    // A frame is a component wherever it lies.
    return placeable(object) && (owns_controls(object) || placed_owner(object));
}

QObject* owner_of(const QObject* component)
{
    if (!component) return nullptr;
    if (const Entry* e = registered(component)) return e->owner;
    return placed_owner(component);
}

QList<QObject*> owned_components(const QObject* owner)
{
    if (!owner) return {};
    auto& r = registry();
    auto it = r.constFind(owner);
    QList<QObject*> owned = it == r.constEnd() ? QList<QObject*>{} : it->owned;
    if (owns_controls(owner)) collect_placed(owner, owned);
    return owned;
}

QObject* find_component(const QObject* owner, const QString& name)
{
    if (!owner || name.isEmpty()) return nullptr;
    for (QObject* c : owned_components(owner))
        if (c->objectName().compare(name, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

QObject* find_global_component(const QString& name)
{
    if (name.isEmpty()) return nullptr;
    auto& r = registry();
    for (auto it = r.constBegin(); it != r.constEnd(); ++it) {
        if (!it->root) continue;
        auto* object = const_cast<QObject*>(it.key());
        if (object->objectName().compare(name, Qt::CaseInsensitive) == 0) return object;
    }
    return nullptr;
}

QWidget* parent_control(const QWidget* control)
{
    // A window lies on nothing (its parent widget is only the window it stays above).
    if (!control || control->isWindow()) return nullptr;
    for (QWidget* p = control->parentWidget(); p; p = p->parentWidget()) {
        if (is_component(p)) return p;
        if (p->isWindow()) break;
    }
    return nullptr;
}

bool owns_controls(const QObject* object) { return object && class_flag(object, "owns_controls"); }

bool holds_controls(const QObject* object)
{
    return object && (owns_controls(object) || class_flag(object, "holds_controls"));
}

bool is_identifier(const QString& text)
{
    if (text.isEmpty()) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
    }
    return true;
}

bool is_component_path(const QString& text)
{
    for (const QString& part : text.split(u'.'))
        if (!is_identifier(part)) return false;
    return true;
}

QObject* resolve_component_path(const QString& path, const QObject* reference)
{
    if (!is_component_path(path)) return nullptr;
    const QStringList parts = path.split(u'.');
    if (parts.size() == 1) return reference ? find_component(owner_of(reference), path) : nullptr;
    QObject* c = find_global_component(parts.first());
    for (qsizetype i = 1; c && i < parts.size(); ++i) c = find_component(c, parts[i]);
    return c;
}
