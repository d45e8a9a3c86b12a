#include "foundation/xml/k_owner.h"

#include "platform/flatpanel/flatpanel.h"
#include "platform/flatpanel/tframe.h"
#include "tests/foundation/xml/xml_fixtures.h"

#include <QLabel>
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

template <class T> T* placed(QWidget* parent, const QString& name)
{
    auto* w = new T(parent);
    w->setObjectName(name);
    return w;
}

TEST(Ownership, PlacedControlsBelongToTheirFormOrFrame)
{
    // A frame stands in for the form here: both own the controls placed on them.
    sonavix::TFrame form;
    form.setObjectName(QStringLiteral("f_placed"));
    set_owner(&form, nullptr);
    auto* client = new QWidget(&form);                               // Qt's own: passed through
    auto* panel = placed<sonavix::TFlatPanel>(client, QStringLiteral("p_top"));
    auto* row = new sonavix::TFlatPanel(panel);                      // unnamed: no component
    auto* edit = new TPlaced(row, QStringLiteral("ev_gain"));
    auto* part = new TPlaced(edit, QStringLiteral("navbutton0"));  // inside a control
    auto* label = placed<QLabel>(panel, QStringLiteral("l_caption"));   // a Qt class
    auto* frame = placed<sonavix::TFrame>(client, QStringLiteral("fr_dia"));
    auto* in_frame = new TPlaced(frame, QStringLiteral("ev_gain"));
    auto* given = new TBox(panel, &form, QStringLiteral("given"));

    EXPECT_EQ(owned_components(&form), (QList<QObject*>{given, panel, edit, frame}));
    EXPECT_EQ(owned_components(frame), (QList<QObject*>{in_frame}));
    EXPECT_EQ(owner_of(edit), &form);
    EXPECT_EQ(owner_of(in_frame), frame);
    EXPECT_EQ(owner_of(frame), &form);
    for (QObject* o : QList<QObject*>{row, part, label, client}) EXPECT_FALSE(is_component(o)) << o->objectName().toStdString();
    EXPECT_EQ(parent_control(edit), panel);
    EXPECT_EQ(parent_control(in_frame), frame);
    EXPECT_EQ(resolve_component_path(QStringLiteral("p_top"), edit), panel);
    EXPECT_EQ(resolve_component_path(QStringLiteral("f_placed.fr_dia.ev_gain"), nullptr), in_frame);

    // Decided when asked: a moved or renamed control follows at once.
    edit->setParent(frame);
    EXPECT_EQ(owner_of(edit), frame);
    row->setObjectName(QStringLiteral("p_row"));
    EXPECT_TRUE(is_component(row));
    // set_owner wins over placement, and remove_owner keeps a placed control a component.
    set_owner(in_frame, &form);
    EXPECT_EQ(owner_of(in_frame), &form);
    EXPECT_TRUE(owned_components(frame).contains(edit));
    remove_owner(edit);
    EXPECT_TRUE(is_component(edit));
    EXPECT_EQ(owner_of(edit), nullptr);
    EXPECT_FALSE(owned_components(frame).contains(edit));
}

TEST(Ownership, WindowsLieOnNothing)
{
    QWidget main;
    main.setObjectName(QStringLiteral("f_main"));
    set_owner(&main, nullptr);
    sonavix::TFrame tool(&main);  // a window that stays above main
    tool.setWindowFlag(Qt::Window, true);
    tool.setObjectName(QStringLiteral("f_tool"));
    set_owner(&tool, nullptr);
    EXPECT_EQ(parent_control(&tool), nullptr);
    EXPECT_EQ(owner_of(&tool), nullptr);
}

} // namespace
