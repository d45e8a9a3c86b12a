// Settings of the plot widgets through the XML serializer: save one widget, load the text into
// another one with the same number of items, and compare.
#include "foundation/xml/k_XMLSerialize.h"
#include "foundation/xml/k_xmlser.h"
#include "platform/flatpanel/tframe.h"
#include "platform/plot/scope.h"
#include "platform/plot/waterfall.h"

#include <QDomDocument>
#include <QMetaObject>
#include <QMetaProperty>
#include <functional>
#include <gtest/gtest.h>

using namespace sonavix;

namespace {

// The plot's item lists are plain QObjects with invokable count() and item(int), which the
// serializer writes and reads as collections.
QList<QObject*> collection_items(QObject* o)
{
    QList<QObject*> items;
    const QMetaObject* m = o ? o->metaObject() : nullptr;
    // An object lacking either method is no collection and gives an empty list, as does a null
    // pointer, so walkers can call this on any object.
    if (!m || m->indexOfMethod("count()") < 0 || m->indexOfMethod("item(int)") < 0)
        return items;
    int n = 0;
    QMetaObject::invokeMethod(o, "count", Qt::DirectConnection, Q_RETURN_ARG(int, n));
    for (int i = 0; i < n; ++i) {
        QObject* item = nullptr;
        QMetaObject::invokeMethod(o, "item", Qt::DirectConnection, Q_RETURN_ARG(QObject*, item), Q_ARG(int, i));
        items.push_back(item);
    }
    return items;
}

QStringList save_text(QObject* o, const QString& name)
{
    // A fresh serializer for each call keeps the saving and loading sides apart: only the returned
    // text links them. A failed save is recorded as a test failure, yet the text is still
    // returned.
    TXMLSerialize s;
    Txmlser::setup_serializer(s);
    EXPECT_FALSE(s.SaveObject(o, name).isNull());
    return s.XMLText();
}

// Largest number of "customdata" children of one class element: a collection is written once.
int most_customdata(const QStringList& text)
{
    QDomDocument doc;
    // Text that does not parse gives -1, which can never equal the count the caller expects.
    if (!doc.setContent(text.join(u'\n')))
        return -1;
    int most = 0;
    // The search finds class elements at every depth, but below only direct children are counted,
    // so a nested element's customdata counts for its own parent and not for the outer ones.
    const QDomNodeList classes = doc.elementsByTagName(QStringLiteral("class"));
    for (int i = 0; i < classes.size(); ++i) {
        int n = 0;
        for (QDomElement c = classes.at(i).firstChildElement(QStringLiteral("customdata")); !c.isNull();
             c = c.nextSiblingElement(QStringLiteral("customdata")))
            ++n;
        // Elements with 1, 0 and 1 such children give 1; one collection written twice into the
        // same element would give 2.
        most = std::max(most, n);
    }
    return most;
}

void load_text(QObject* o, const QString& name, const QStringList& text)
{
    TXMLSerialize s;
    Txmlser::setup_serializer(s);
    // The assertion leaves only this function when the text is rejected, so the calling test goes
    // on to its own comparisons. It also requires the function to return void.
    ASSERT_TRUE(s.setXMLText(text));
    EXPECT_FALSE(s.LoadObject(o, name).isNull());
}

// A scope as a frame's reset gives it: ten of every item.
void fill(TSLScope& s)
{
    // Ten items make the indexes 0 to 9 valid in every list, which covers the highest one the
    // round trip below touches, Items(7).
    for (int i = 0; i < 10; ++i) {
        s.Channels()->Add();
        s.Cursors()->Add();
        s.CursorLinks()->Add();
        s.ChannelLinks()->Add();
        s.Zones()->Add();
        s.Ellipses()->Add();
        s.Labels()->Add();
    }
}

} // namespace

TEST(PlotXml, ScopeSettingsRoundTrip)
{
    TSLScope a;
    fill(a);
    a.setColor(3355443);
    a.setPointLimit(16385);
    a.setMouseZoom(false);
    a.setZoomMode(PlotEnums::zmY);
    a.Title()->setText(QStringLiteral("Ascan"));
    a.Title()->setFontColor(0x123456);
    a.Legend()->setVisible(false);
    a.ToolBar()->setOffset(-30);
    a.ToolBar()->Buttons()->Copy()->setVisible(false);
    a.XAxis()->setLabel(QStringLiteral("Depth [µs]"));
    // The two ends of an axis get different kinds of settings, one automatic and one fixed, so
    // values mixed up between them would show.
    a.XAxis()->Min()->setAutoScale(true);
    a.XAxis()->Max()->setDataValue(163.5);
    a.XAxis()->ToolBar()->setVisible(true);
    a.YAxis()->setReversed(true);
    a.YAxis()->setGridStyle(PlotEnums::psDash);
    a.YAxis()->setFormatKind(PlotEnums::fkFixed);
    a.YAxis()->setPrecision(3);
    a.YAxis()->setMinZoomSpan(1e-7);
    // Single items in the middle of a list are changed and their neighbours left alone, so a load
    // that shifts items by one place is noticed.
    a.Channels()->Items(3)->setName(QStringLiteral("envelope"));
    a.Channels()->Items(3)->setColor(0x00FF00);
    a.Channels()->Items(3)->setLineWidth(2);
    a.Channels()->Items(3)->setPointsVisible(true);
    a.Channels()->Items(3)->setLineStyle(PlotEnums::psDot);
    a.Channels()->Items(7)->setVisible(false);
    a.Cursors()->Items(2)->setKind(PlotEnums::ckVerticalLine);
    a.Cursors()->Items(2)->setPosition(12.25, -0.5);
    // A link names its cursors by their positions in the cursor list, so these are plain numbers
    // in the text and depend on the item order being kept.
    a.CursorLinks()->Items(0)->setFirstIndex(2);
    a.CursorLinks()->Items(0)->setSecondIndex(3);
    a.CursorLinks()->Items(0)->setSelectionColor(13158655);
    a.CursorLinks()->Items(0)->setMeasureLineVisible(false);
    a.ChannelLinks()->Items(1)->setVisible(false);
    a.Zones()->Items(4)->setY2(0.75);
    a.Ellipses()->Items(5)->setLineColor(0xABCDEF);
    a.Labels()->Items(6)->setText(QStringLiteral("echo"));
    a.Labels()->Items(6)->setX(3.5);

    const QStringList text = save_text(&a, QStringLiteral("Scope"));
    // Exactly 1 means that some element has a collection and none has two; 0 would mean that the
    // lists were not written at all.
    EXPECT_EQ(most_customdata(text), 1);
    TSLScope b;
    // The target gets the same ten items first, so that each saved item has a counterpart at its
    // index.
    fill(b);
    load_text(&b, QStringLiteral("Scope"), text);

    EXPECT_EQ(b.Color(), 3355443);
    EXPECT_EQ(b.PointLimit(), 16385);
    EXPECT_FALSE(b.MouseZoom());
    EXPECT_EQ(b.ZoomMode(), PlotEnums::zmY);
    EXPECT_EQ(b.Title()->Text(), "Ascan");
    EXPECT_EQ(b.Title()->FontColor(), 0x123456);
    EXPECT_FALSE(b.Legend()->Visible());
    EXPECT_EQ(b.ToolBar()->Offset(), -30);
    EXPECT_FALSE(b.ToolBar()->Buttons()->Copy()->Visible());
    // Save was not touched in the source, so it shows that hiding Copy did not spread to the other
    // buttons.
    EXPECT_TRUE(b.ToolBar()->Buttons()->Save()->Visible());
    EXPECT_EQ(b.XAxis()->Label(), QStringLiteral("Depth [µs]"));
    EXPECT_TRUE(b.XAxis()->Min()->AutoScale());
    EXPECT_EQ(b.XAxis()->Max()->DataValue(), 163.5);
    EXPECT_TRUE(b.XAxis()->ToolBar()->Visible());
    EXPECT_TRUE(b.YAxis()->Reversed());
    EXPECT_EQ(b.YAxis()->GridStyle(), PlotEnums::psDash);
    EXPECT_EQ(b.YAxis()->FormatKind(), PlotEnums::fkFixed);
    // The comparison is exact, so the text must carry small numbers in full; six fixed decimals
    // would turn 1e-7 into 0.
    EXPECT_EQ(b.YAxis()->MinZoomSpan(), 1e-7);
    const ScopeChannel* c = b.Channels()->Items(3);
    EXPECT_EQ(c->Name(), "envelope");  // an item's name is its display text
    EXPECT_EQ(c->Color(), 0x00FF00);
    EXPECT_EQ(c->LineWidth(), 2);
    EXPECT_TRUE(c->PointsVisible());
    EXPECT_EQ(c->LineStyle(), PlotEnums::psDot);
    EXPECT_FALSE(b.Channels()->Items(7)->Visible());
    // Item 6 is the untouched neighbour of the hidden item 7.
    EXPECT_TRUE(b.Channels()->Items(6)->Visible());
    EXPECT_EQ(b.Cursors()->Items(2)->Kind(), PlotEnums::ckVerticalLine);
    EXPECT_EQ(b.Cursors()->Items(2)->X(), 12.25);
    // A vertical line still keeps its y value through the text, although the line's place depends
    // on x alone.
    EXPECT_EQ(b.Cursors()->Items(2)->Y(), -0.5);
    const CursorLink* l = b.CursorLinks()->Items(0);
    EXPECT_EQ(l->FirstIndex(), 2);
    EXPECT_EQ(l->SecondIndex(), 3);
    EXPECT_EQ(l->SelectionColor(), 13158655);
    EXPECT_FALSE(l->MeasureLineVisible());
    EXPECT_FALSE(b.ChannelLinks()->Items(1)->Visible());
    EXPECT_EQ(b.Zones()->Items(4)->Y2(), 0.75);
    EXPECT_EQ(b.Ellipses()->Items(5)->LineColor(), 0xABCDEF);
    EXPECT_EQ(b.Labels()->Items(6)->Text(), "echo");
    EXPECT_EQ(b.Labels()->Items(6)->X(), 3.5);
}

TEST(PlotXml, WaterfallSettingsRoundTrip)
{
    TSLWaterfall a;
    a.XAxis()->setSamples(2000);
    a.XAxis()->Max()->setAutoScale(false);
    a.XAxis()->Max()->setDataValue(20);
    a.setVertical(true);
    a.setRepaintInterval(40);
    // The order of the colours matters: the lists are compared element by element after loading.
    a.Levels()->setColors({clRed, clYellow, clLime, clBlue});
    a.Levels()->setGrayScale(true);
    a.Levels()->setVisible(false);
    a.Levels()->Axis()->Min()->setAutoScale(false);
    a.Levels()->Axis()->Min()->setDataValue(-1.5);
    a.Levels()->Axis()->setLabelVisible(false);
    a.Cursors()->Add()->setColor(2995300);
    a.Cursors()->Add()->setColor(47257);

    const QStringList text = save_text(&a, QStringLiteral("wscope"));
    TSLWaterfall b;
    // Two cursors are made here to match the two saved ones; only their colours have to come from
    // the text.
    b.Cursors()->Add();
    b.Cursors()->Add();
    load_text(&b, QStringLiteral("wscope"), text);

    EXPECT_EQ(b.XAxis()->Samples(), 2000);
    EXPECT_FALSE(b.XAxis()->Max()->AutoScale());
    EXPECT_EQ(b.XAxis()->Max()->DataValue(), 20);
    EXPECT_TRUE(b.Vertical());
    EXPECT_EQ(b.RepaintInterval(), 40);
    EXPECT_EQ(b.Levels()->Colors(), (QList<int>{clRed, clYellow, clLime, clBlue}));
    EXPECT_TRUE(b.Levels()->GrayScale());
    EXPECT_FALSE(b.Levels()->Visible());
    EXPECT_FALSE(b.Levels()->Axis()->Min()->AutoScale());
    EXPECT_EQ(b.Levels()->Axis()->Min()->DataValue(), -1.5);
    // The maximum was never set in the source, so it must still be automatic although the minimum
    // beside it was fixed.
    EXPECT_TRUE(b.Levels()->Axis()->Max()->AutoScale());
    EXPECT_FALSE(b.Levels()->Axis()->LabelVisible());
    EXPECT_EQ(b.Cursors()->Items(0)->Color(), 2995300);
    EXPECT_EQ(b.Cursors()->Items(1)->Color(), 47257);
}

TEST(PlotXml, EveryPropertyPassesTheNameFilter)
{
    // The serializer leaves out properties whose names contain certain words ("Cursor",
    // "hint", "Tab" ...): only the legend's cursor groups may fall under it, besides the
    // properties every control shares (Hint, TabOrder, Align ...), which are left out on purpose.
    TSLScope scope;
    // Without items the collections would be empty, and the properties of channels, cursors,
    // links, zones and labels would not be looked at.
    fill(scope);
    TSLWaterfall waterfall;
    TXMLSerialize s;
    QStringList excluded;
    // A std::function is used because the lambda calls itself. The walk keeps no record of visited
    // objects, so it ends only as long as no part property leads back to an object above it.
    std::function<void(const QObject*)> walk = [&](const QObject* o) {
        const QMetaObject* m = o->metaObject();
        // Starting behind QObject's own properties leaves out objectName.
        for (int i = QObject::staticMetaObject.propertyCount(); i < m->propertyCount(); ++i) {
            // The enclosing class is the one that declares the property, so what a widget inherits
            // from a Qt class is skipped while its own properties are still checked.
            const QMetaProperty p = m->property(i);
            if (QString::fromLatin1(p.name()).startsWith(u'_') || p.enclosingMetaObject()->className()[0] == 'Q')
                continue;
            // Parts (objects) are written whatever their names.
            if (p.metaType().flags() & QMetaType::PointerToQObject) {
                // A part that is null has no properties to check and is passed over.
                if (const QObject* part = p.read(o).value<QObject*>())
                    walk(part);
            } else if (s.del_Prop(QString::fromLatin1(p.name())) &&
                       TFrame::staticMetaObject.indexOfProperty(p.name()) < 0) {
                excluded << QString::fromLatin1(p.name());
            }
        }
        // Items are not properties, so they are reached separately. The cast is needed because
        // invokeMethod takes a non-const object.
        for (QObject* item : collection_items(const_cast<QObject*>(o)))
            walk(item);
    };
    walk(&scope);
    walk(&waterfall);
    // Several objects can share a property name. Dropping repeats and sorting make the result
    // independent of the walk's order; ShowCursorLinks comes first because a capital L sorts
    // before a small s.
    excluded.removeDuplicates();
    excluded.sort();
    EXPECT_EQ(excluded.join(u',').toStdString(), "ShowCursorLinks,ShowCursors");
}
