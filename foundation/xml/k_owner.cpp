#include "foundation/xml/k_owner.h"

#include <QHash>
#include <QObject>
#include <QWidget>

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

} // namespace

void set_owner(QObject* component, QObject* owner)
{
    if (!component) return;
    // An owner may not be owned, at any depth, by its own component.
    for (QObject* o = owner; o; o = owner_of(o))
        if (o == component) return;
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
    auto& r = registry();
    auto it = r.find(component);
    if (it == r.end() || !it->owner) return;
    QObject* owner = it->owner;
    it->owner = nullptr;
    auto o = r.find(owner);
    if (o != r.end()) o->owned.removeAll(component);
}

bool is_component(const QObject* object)
{
    auto& r = registry();
    auto it = r.constFind(object);
    return it != r.constEnd() && it->component;
}

QObject* owner_of(const QObject* component)
{
    auto& r = registry();
    auto it = r.constFind(component);
    return it == r.constEnd() ? nullptr : it->owner;
}

QList<QObject*> owned_components(const QObject* owner)
{
    auto& r = registry();
    auto it = r.constFind(owner);
    return it == r.constEnd() ? QList<QObject*>{} : it->owned;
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
    if (!control) return nullptr;
    for (QWidget* p = control->parentWidget(); p; p = p->parentWidget())
        if (is_component(p)) return p;
    return nullptr;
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
