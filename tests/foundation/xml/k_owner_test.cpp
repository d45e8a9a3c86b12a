#include "foundation/xml/k_owner.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

QWidget* named(QWidget* parent, const QString& name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    return w;
}

TEST(Ownership, KeepsOrderMovesAndForgetsDestroyedComponents)
{
    QWidget form;
    form.setObjectName(QStringLiteral("f_owner_test"));
    set_owner(&form, nullptr);
    QWidget* a = named(&form, QStringLiteral("a"));
    QWidget* b = named(&form, QStringLiteral("b"));
    QWidget* c = named(&form, QStringLiteral("c"));
    for (QWidget* w : {a, b, c}) set_owner(w, &form);
    EXPECT_EQ(owned_components(&form), (QList<QObject*>{a, b, c}));
    EXPECT_EQ(find_component(&form, QStringLiteral("B")), b);
    EXPECT_EQ(find_component(&form, QString()), nullptr);
    EXPECT_EQ(find_global_component(QStringLiteral("F_OWNER_TEST")), &form);

    // A new owner moves the component; the same owner again keeps its place.
    set_owner(a, b);
    set_owner(c, &form);
    EXPECT_EQ(owned_components(&form), (QList<QObject*>{b, c}));
    EXPECT_EQ(owner_of(a), b);
    // An owner may not end up owned by its own component.
    set_owner(b, a);
    EXPECT_EQ(owner_of(b), &form);

    delete b;  // a is Qt's child of the form, so it lives on without owner
    EXPECT_EQ(owned_components(&form), (QList<QObject*>{c}));
    EXPECT_EQ(owner_of(a), nullptr);
    EXPECT_TRUE(is_component(a));
    EXPECT_EQ(find_global_component(QStringLiteral("a")), nullptr);  // not registered as a root
}

TEST(Ownership, ParentControlSkipsInternalWidgets)
{
    QWidget form;
    set_owner(&form, nullptr);
    QWidget* panel = named(&form, QStringLiteral("panel"));
    set_owner(panel, &form);
    QWidget* inner = named(panel, QStringLiteral("qt_inner"));  // a widget of the panel's own
    QWidget* edit = named(inner, QStringLiteral("edit"));
    set_owner(edit, &form);
    EXPECT_EQ(parent_control(edit), panel);
    EXPECT_EQ(parent_control(panel), &form);
    EXPECT_EQ(parent_control(&form), nullptr);
}

TEST(Ownership, PathsResolveOnlyIdentifiers)
{
    QWidget form;
    form.setObjectName(QStringLiteral("f_paths"));
    set_owner(&form, nullptr);
    QWidget* panel = named(&form, QStringLiteral("panel"));
    set_owner(panel, &form);
    QWidget* edit = named(panel, QStringLiteral("edit"));
    set_owner(edit, panel);

    EXPECT_EQ(resolve_component_path(QStringLiteral("panel"), edit), nullptr);  // edit's owner is the panel
    EXPECT_EQ(resolve_component_path(QStringLiteral("edit"), edit), edit);
    EXPECT_EQ(resolve_component_path(QStringLiteral("f_paths.panel.edit"), nullptr), edit);
    EXPECT_EQ(resolve_component_path(QStringLiteral("nobody.panel"), nullptr), nullptr);
    for (const char* bad : {"", "1panel", "pa nel", "../panel", "f_paths..panel", "panel]"})
        EXPECT_EQ(resolve_component_path(QString::fromLatin1(bad), panel), nullptr) << bad;
    EXPECT_TRUE(is_identifier(QStringLiteral("_ev_gain2")));
}

} // namespace
