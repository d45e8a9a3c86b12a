// Saving objects into the XML document and reading them back.
#include "foundation/xml/k_XMLSerialize.h"
#include "foundation/xml/k_xmlser.h"
#include "platform/flatpanel/flatpanel.h"
#include "tests/foundation/xml/xml_fixtures.h"

#include <QLocale>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Looks only at direct children with the tag "class" and compares the name attribute exactly, case
// included. With no match it returns a null element; lookups on a null element give null again, so
// calls can be chained and only the last result needs a test.
QDomElement child_class(const QDomNode& parent, const QString& name)
{
    for (QDomElement e = parent.firstChildElement(QStringLiteral("class")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("class")))
        if (e.attribute(QStringLiteral("name")) == name) return e;
    return {};
}

// Searches the entries directly below the element's own "properties", whatever their tag, so a
// property of a nested object is not found here. A null result means "not written", which the
// tests on left-out names rely on.
QDomElement property_of(const QDomElement& cls, const QString& name)
{
    for (QDomElement p = cls.firstChildElement(QStringLiteral("properties")).firstChildElement(); !p.isNull();
         p = p.nextSiblingElement())
        if (p.attribute(QStringLiteral("name")) == name) return p;
    return {};
}

// Keeps document order, since the layout test compares the sequence itself and not just the set of
// names.
QStringList property_names(const QDomElement& cls)
{
    QStringList names;
    for (QDomElement p = cls.firstChildElement(QStringLiteral("properties")).firstChildElement(); !p.isNull();
         p = p.nextSiblingElement())
        names << p.attribute(QStringLiteral("name"));
    return names;
}

QImage test_picture()
{
    // At 24 bits per pixel a row takes 21 bytes and is padded to 24, so wrong row handling would
    // shift the pixels.
    QImage image(7, 3, QImage::Format_RGB32);  // odd width: BMP rows are padded
    // Red grows with x, green with y, and blue falls from 200 to 194, so mirrored rows, swapped
    // axes or exchanged colour channels all give a different image.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 30, y * 80, 200 - x));
    return image;
}

// Source and target of a round trip: the same names on two forms.
struct Scene {
    // Members are initialised in declaration order, so form has to stay declared before the three
    // pointers whose objects are built on it.
    explicit Scene(const QString& form_name)
        : form(form_name), kinds(new TKinds(&form, &form, QStringLiteral("kinds"))),
          other(new TBox(&form, &form, QStringLiteral("other"))), spare(new TBox(&form, &form, QStringLiteral("spare")))
    {
        // Both scenes get three zones up front, because the collection row reads items 0 to 2 of
        // the target by index without asking for the count.
        for (int i = 0; i < 3; ++i) kinds->zones()->Add(new TZone);
    }
    TForm form;
    TKinds* kinds;
    TBox* other;
    TBox* spare;
};

// One row per property kind. A row's expectations cover the written element (type and text) as
// well as the value that arrives in the target, so an error that cancels itself out between saving
// and loading still shows.
struct KindRow {
    const char* label;
    const char* property;
    const char* type;  // expected "type" attribute
    const char* text;  // expected text, nullptr where the element holds an object
    // Run on the source scene only; the target has to get its value from the document.
    std::function<void(Scene&)> set;
    // Gets both scenes, so it can compare with the source or with a fixed value.
    std::function<void(const Scene& src, const Scene& dst)> check;
};

// Runs with a default locale whose decimal sign is a comma. A number formatted through the default
// locale would come out as "12,5" and miss the expected "12.5".
class XmlRoundTrip : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    // Sets the C locale instead of putting back an earlier default, so tests that run later in the
    // same process start from C formatting.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(XmlRoundTrip, EveryPropertyKindRoundTrips)
{
    // The stamp row expects the suffix +01:00, which goes with the 60 given here. The object lives
    // to the end of the test and so covers saving and loading alike.
    ScopedXmlZoneOffset zone(60);
    // Ten milliseconds need a leading zero in the text, ".010"; dropping it would turn them into
    // 100.
    const QDateTime stamp(QDate(2019, 5, 6), QTime(7, 8, 9, 10));
    // The type attribute does not simply mirror the C++ type: a boolean is an Enumeration with the
    // text "True", a set is an Integer holding its combined bits, here 5, and -9000000000 lies
    // below the 32-bit minimum of -2147483648, so it needs Int64.
    const std::vector<KindRow> rows = {
        {"integer", "Count", "Integer", "-42", [](Scene& s) { s.kinds->Count = -42; },
         [](const Scene& a, const Scene& b) { EXPECT_EQ(b.kinds->Count, a.kinds->Count); }},
        {"boolean", "Active", "Enumeration", "True", [](Scene& s) { s.kinds->Active = true; },
         [](const Scene&, const Scene& b) { EXPECT_TRUE(b.kinds->Active); }},
        {"enumeration", "Kind", "Enumeration", "kThree", [](Scene& s) { s.kinds->Kind = TKinds::kThree; },
         [](const Scene&, const Scene& b) { EXPECT_EQ(b.kinds->Kind, TKinds::kThree); }},
        {"set", "Options", "Integer", "5", [](Scene& s) { s.kinds->Options = TKinds::opA | TKinds::opC; },
         [](const Scene&, const Scene& b) { EXPECT_EQ(b.kinds->Options, TKinds::opA | TKinds::opC); }},
        {"float, comma locale", "Gain", "Double", "12.5", [](Scene& s) { s.kinds->Gain = 12.5; },
         [](const Scene&, const Scene& b) { EXPECT_EQ(b.kinds->Gain, 12.5); }},
        {"string", "Caption", "String", "gain [dB] <&> \"5\" µs", [](Scene& s) { s.kinds->Caption = QStringLiteral("gain [dB] <&> \"5\" µs"); },
         [](const Scene& a, const Scene& b) { EXPECT_EQ(b.kinds->Caption, a.kinds->Caption); }},
        {"date with offset", "Stamp", "Date", "2019-05-06T07:08:09.010+01:00",
         [&](Scene& s) { s.kinds->Stamp = stamp; },
         [&](const Scene&, const Scene& b) { EXPECT_EQ(b.kinds->Stamp, stamp); }},
        {"64-bit integer", "Big", "Int64", "-9000000000", [](Scene& s) { s.kinds->Big = -9'000'000'000; },
         [](const Scene&, const Scene& b) { EXPECT_EQ(b.kinds->Big, -9'000'000'000); }},
        {"inline object", "Part", "Object", nullptr, [](Scene& s) { s.kinds->part()->Size = 12; },
         [](const Scene&, const Scene& b) { EXPECT_EQ(const_cast<Scene&>(b).kinds->part()->Size, 12); }},
        {"link", "Link", "ObjectLink", "other", [](Scene& s) { s.kinds->Link = s.other; },
         [](const Scene&, const Scene& b) { EXPECT_EQ(b.kinds->Link, b.other); }},
        {"collection", "Zones", "Object", nullptr,
         [](Scene& s) {
             // Gives 0, 1.5 and 3. The values differ per item, so swapped items are noticed, and
             // all are exact in binary, so doubles can be compared with EXPECT_EQ.
             for (int i = 0; i < 3; ++i) static_cast<TZone*>(s.kinds->zones()->Items(i))->Start = 1.5 * i;
         },
         [](const Scene&, const Scene& b) {
             auto* zones = const_cast<Scene&>(b).kinds->zones();
             for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<TZone*>(zones->Items(i))->Start, 1.5 * i);
         }},
        {"collection of a lower layer", "Marks", "Object", nullptr,
         [](Scene& s) { s.kinds->marks()->items[1]->Color = 0x123456; },
         [](const Scene&, const Scene& b) { EXPECT_EQ(const_cast<Scene&>(b).kinds->marks()->items[1]->Color, 0x123456); }},
        {"string list", "Lines", "Object", nullptr,
         [](Scene& s) { s.kinds->Lines = {QStringLiteral("first"), QString(), QStringLiteral("last")}; },
         [](const Scene& a, const Scene& b) { EXPECT_EQ(b.kinds->Lines, a.kinds->Lines); }},
        {"picture", "Picture", "Object", nullptr, [](Scene& s) { s.kinds->Picture = test_picture(); },
         [](const Scene&, const Scene& b) {
             // QImage equality includes the pixel format, and the loaded bitmap may have another
             // one than the source, so it is converted before comparing.
             EXPECT_EQ(b.kinds->Picture.convertToFormat(QImage::Format_RGB32), test_picture());
         }},
    };

    Scene src(QStringLiteral("f_src"));
    Scene dst(QStringLiteral("f_dst"));
    // Pointing at spare rather than other also makes sure that a link the loader left untouched
    // fails the check.
    dst.kinds->Link = dst.spare;  // a link is followed only from a component it holds
    // All values are set before the one save below, so every kind passes through the same document
    // and one kind disturbing another would show.
    for (const KindRow& row : rows) row.set(src);

    TXMLSerialize writer;
    Txmlser::setup_serializer(writer);
    // The element is a handle into the writer's document; the loop at the end inspects it after
    // the load.
    const QDomElement cls = writer.SaveComponent(src.kinds);
    ASSERT_FALSE(cls.isNull());
    // A second serializer that receives nothing but the bytes: whatever the target ends up with
    // must have gone through the encoded file form, not through the writer's tree in memory.
    TXMLSerialize reader;
    Txmlser::setup_serializer(reader);
    ASSERT_TRUE(reader.setXMLBytes(writer.XMLBytes()));
    // The element is found although the target lies on another form, because both controls carry
    // the name "kinds".
    reader.LoadComponent(dst.kinds);

    for (const KindRow& row : rows) {
        SCOPED_TRACE(row.label);
        const QDomElement p = property_of(cls, QLatin1String(row.property));
        // ASSERT returns from the whole test function, so a missing property also ends the checks
        // of the rows after it.
        ASSERT_FALSE(p.isNull());
        EXPECT_EQ(p.attribute(QStringLiteral("type")), QLatin1String(row.type));
        // Rows whose property holds an object have no text of their own; their content is judged
        // by the check function alone.
        if (row.text) {
            // The literal is decoded as UTF-8 because the caption row contains a µ, which plain
            // Latin-1 decoding would turn into two characters.
            EXPECT_EQ(p.text(), QString::fromUtf8(row.text));
        }
        row.check(src, dst);
    }
}

TEST(XmlSerialize, ElementsFollowTheFileLayout)
{
    TForm form(QStringLiteral("f_layout"));
    auto* kinds = new TKinds(&form, &form, QStringLiteral("kinds"));
    kinds->Lines = {QStringLiteral("a"), QStringLiteral("b")};
    kinds->Picture = test_picture();
    for (int i = 0; i < 3; ++i) kinds->zones()->Add(new TZone);
    auto* box = new TBox(kinds, kinds, QStringLiteral("box"));  // owned by and lying on kinds

    TXMLSerialize s;
    Txmlser::setup_serializer(s);
    s.SaveComponent(kinds);
    QDomDocument doc;
    // Parses the written bytes into a separate document, so the checks below see what a reader of
    // the file sees.
    ASSERT_TRUE(doc.setContent(s.XMLBytes()));
    // Compared on the raw bytes, since the CR LF line ends and the two-space indent are layout
    // that the parsed tree does not show.
    EXPECT_TRUE(s.XMLBytes().startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<classes>\r\n  <class"));
    EXPECT_EQ(doc.firstChild().nodeName(), "xml");
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(root.tagName(), "classes");
    const QDomElement cls = child_class(root, QStringLiteral("kinds"));
    EXPECT_EQ(cls.attribute(QStringLiteral("classname")), "TKinds");
    // properties, then components; properties sorted by name after the Parent entry.
    EXPECT_EQ(cls.firstChildElement().tagName(), "properties");
    EXPECT_EQ(cls.lastChildElement().tagName(), "components");
    const QStringList names = property_names(cls);
    EXPECT_EQ(names.first(), "Parent");
    // Parent is taken off first because it stands ahead of the sorted part. The order ignores
    // case: "headercolor" belongs before "Kind", while a plain comparison would put it after all
    // capitalised names.
    QStringList sorted = names.mid(1);
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(names.mid(1), sorted);
    const QDomElement parent = property_of(cls, QStringLiteral("Parent"));
    EXPECT_EQ(parent.attribute(QStringLiteral("type")), "Special");
    EXPECT_EQ(parent.attribute(QStringLiteral("class")), "TWinControl");
    EXPECT_EQ(parent.text(), "f_layout");

    // Owned components below "components", each with its own Parent entry.
    const QDomElement owned = child_class(cls.firstChildElement(QStringLiteral("components")), QStringLiteral("box"));
    EXPECT_EQ(owned.attribute(QStringLiteral("classname")), "TBox");
    EXPECT_EQ(property_of(owned, QStringLiteral("Parent")).text(), "kinds");

    // An inline part: a property of type Object holding the part's own class element.
    const QDomElement part = property_of(cls, QStringLiteral("Part")).firstChildElement();
    EXPECT_EQ(part.tagName(), "class");
    EXPECT_EQ(part.attribute(QStringLiteral("classname")), "TPart");
    EXPECT_EQ(part.attribute(QStringLiteral("name")), "Part");
    EXPECT_EQ(property_of(cls, QStringLiteral("Part")).attribute(QStringLiteral("class")), "TPart");

    // Collection items under customdata, named Item_0 ...
    const QDomElement zones = property_of(cls, QStringLiteral("Zones")).firstChildElement();
    const QDomElement custom = zones.firstChildElement(QStringLiteral("customdata"));
    QStringList items;
    // Joins class and name of each item into one string, so a single list comparison checks count,
    // order, class and numbering.
    for (QDomElement e = custom.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        items << e.attribute(QStringLiteral("classname")) + u':' + e.attribute(QStringLiteral("name"));
    EXPECT_EQ(items, (QStringList{"TZone:Item_0", "TZone:Item_1", "TZone:Item_2"}));
    EXPECT_TRUE(zones.firstChildElement(QStringLiteral("properties")).isNull());  // a collection has none

    // String list: a TStringList with a Text entry, every line followed by CR LF.
    const QDomElement lines = property_of(cls, QStringLiteral("Lines")).firstChildElement();
    // The property is a plain list of strings in the object, yet the file gives it the class name
    // TStringList and an entry called Text.
    EXPECT_EQ(lines.attribute(QStringLiteral("classname")), "TStringList");
    const QDomElement text = lines.firstChildElement(QStringLiteral("customdata")).firstChildElement();
    EXPECT_EQ(text.attribute(QStringLiteral("name")), "Text");
    EXPECT_EQ(text.attribute(QStringLiteral("type")), "String");
    // Two lines give two line ends, the last one included. As this text comes from the parsed
    // bytes, the carriage returns have to survive the parser too.
    EXPECT_EQ(text.text(), "a\r\nb\r\n");

    // Picture: one CDATA section with the bitmap's file form in Base64.
    const QDomElement bitmap = property_of(cls, QStringLiteral("Picture")).firstChildElement();
    EXPECT_EQ(bitmap.attribute(QStringLiteral("classname")), "TBitmap");
    // Takes the very first child node, so even whitespace text written ahead of the CDATA section
    // would fail the next line.
    const QDomNode cdata = bitmap.firstChildElement(QStringLiteral("customdata")).firstChild();
    ASSERT_TRUE(cdata.isCDATASection());
    // "BM" is the signature that opens a BMP file, so the decoded data includes the file header
    // and not just the pixels.
    EXPECT_TRUE(base64_decode_text(cdata.nodeValue()).startsWith("BM"));
    Q_UNUSED(box);
}

TEST(XmlSerialize, LeavesOutExcludedNamesClassesAndQtProperties)
{
    TForm form(QStringLiteral("f_excl"));
    auto* kinds = new TKinds(&form, &form, QStringLiteral("kinds"));
    TXMLSerialize s;
    Txmlser::setup_serializer(s);
    // A name can be missing for different reasons: TabOrder is on the name list, Font has an
    // excluded class, and objectName or geometry come from Qt itself.
    const QStringList names = property_names(s.SaveComponent(kinds));
    for (const char* left_out : {"TabOrder", "Hint", "ParentColor", "Cursor", "Align", "Font", "Constraints",
                                 "Extent", "Scratch", "objectName", "geometry", "enabled", "visible"})
        EXPECT_FALSE(names.contains(QLatin1String(left_out))) << left_out;
    // The component's name is written under "Name", while Qt's objectName, which carries the same
    // value, stays out.
    EXPECT_TRUE(names.contains(QStringLiteral("Name")));
    EXPECT_TRUE(names.contains(QStringLiteral("headercolor")));

    // saveall lifts the name list, never the class list.
    TXMLSerialize all;
    Txmlser::setup_serializer(all);
    all.saveall = true;
    const QStringList every = property_names(all.SaveComponent(kinds));
    // TabOrder comes back as only its name kept it out; Font stays away because its class does.
    EXPECT_TRUE(every.contains(QStringLiteral("TabOrder")));
    EXPECT_FALSE(every.contains(QStringLiteral("Font")));

    // Asks the filters directly with bare names, with no object or document involved.
    for (const char* name : {"ParentFont", "Alignment", "ShowHint", "BevelOuter", "TabStop", "DragMode"})
        EXPECT_TRUE(s.del_Prop(QLatin1String(name))) << name;
    EXPECT_FALSE(s.del_Prop(QStringLiteral("Color")));
    // The lower-case spelling matches as well. For TBitmap the second argument decides: kept with
    // false, left out with true.
    EXPECT_TRUE(s.del_class(QStringLiteral("tmargins"), false));
    EXPECT_FALSE(s.del_class(QStringLiteral("TBitmap"), false));
    EXPECT_TRUE(s.del_class(QStringLiteral("TBitmap"), true));
}

TEST(XmlSerialize, RealControlsStoreTheirDeclaredProperties)
{
    TForm form(QStringLiteral("f_real"));
    auto* panel = new sonavix::TFlatPanel(&form);
    panel->setObjectName(QStringLiteral("p_left"));
    // The constructor argument only places the panel on the form; the owner is a separate relation
    // and has to be set by hand.
    set_owner(panel, &form);
    panel->set_Color(sonavix::clBtnFace);
    panel->set_Visible(true);
    TXMLSerialize s;
    Txmlser::setup_serializer(s);
    const QDomElement cls = s.SaveComponent(panel);
    EXPECT_EQ(cls.attribute(QStringLiteral("classname")), "TFlatPanel");
    EXPECT_EQ(property_of(cls, QStringLiteral("Visible")).attribute(QStringLiteral("type")), "Enumeration");
    EXPECT_EQ(property_of(cls, QStringLiteral("Visible")).text(), "True");
    EXPECT_EQ(property_of(cls, QStringLiteral("Color")).attribute(QStringLiteral("type")), "Integer");
    // The colour constant is stored as a signed 32-bit decimal: 0xFF00000F minus 2^32 is
    // -16777201. The symbolic value is written, not the colour the palette gives for it.
    EXPECT_EQ(property_of(cls, QStringLiteral("Color")).text(), "-16777201");
    for (const char* left_out : {"Align", "TabOrder", "Hint", "ParentColor", "BevelOuter", "Font", "Margins"})
        EXPECT_TRUE(property_of(cls, QLatin1String(left_out)).isNull()) << left_out;
}

TEST(XmlSerialize, NamesDecideWhatIsWrittenAndReplaced)
{
    TForm form(QStringLiteral("f_names"));
    auto* box = new TBox(&form, &form, QStringLiteral("box"));
    TXMLSerialize s;
    Txmlser::setup_serializer(s);
    // SaveObject has neither a component name nor a name argument to label an element with, so it
    // returns null and adds nothing below the root.
    QObject plain;  // no component, no node name: nothing is written
    EXPECT_TRUE(s.SaveObject(&plain).isNull());
    EXPECT_TRUE(s.XMLData().documentElement().firstChild().isNull());

    new TBox(&form, &form, QStringLiteral("after"));
    s.SaveComponent(box);
    // The last owned component is the box "after" created two lines above.
    s.SaveComponent(owned_components(&form).last());
    box->Tag = 7;
    s.SaveComponent(box);  // replaces the first element, now at the end
    const QDomElement root = s.XMLData().documentElement();
    // Three saves leave two elements, because the name "box" identifies the earlier element to
    // replace; Tag 7 below shows that the newer state is the one kept.
    EXPECT_EQ(root.childNodes().count(), 2);
    EXPECT_EQ(root.lastChildElement().attribute(QStringLiteral("name")), "box");
    EXPECT_EQ(property_of(root.lastChildElement(), QStringLiteral("Tag")).text(), "7");
    s.SaveObject(box, {}, {}, true);  // reset empties the parent first
    // Reads through the handle taken before the reset, so the root element itself has to stay and
    // only its children go.
    EXPECT_EQ(root.childNodes().count(), 1);
}

TEST(XmlSerialize, UnnamedOwnedComponentIsWrittenInlineButNotFoundAgain)
{
    TForm form(QStringLiteral("f_inline"));
    auto* kinds = new TKinds(&form, &form, QStringLiteral("kinds"));
    // Owned by and lying on kinds but without a name, so there is nothing a link could refer to.
    // Saving the Link property therefore writes the whole object in place.
    auto* unnamed = new TBox(kinds, kinds, QString());
    unnamed->Tag = 5;
    kinds->Link = unnamed;
    TXMLSerialize s;
    Txmlser::setup_serializer(s);
    const QDomElement link = property_of(s.SaveComponent(kinds), QStringLiteral("Link"));
    EXPECT_EQ(link.attribute(QStringLiteral("type")), "Object");
    EXPECT_EQ(link.firstChildElement().attribute(QStringLiteral("name")), "");
    // The document still says 5. The value stays 0 after loading, which shows that the inline
    // element was not applied to the unnamed box.
    unnamed->Tag = 0;
    s.LoadComponent(kinds);
    EXPECT_EQ(unnamed->Tag, 0);

    // A link to a part that is no component and holds the object itself: no endless nesting.
    TKinds loose;
    // The object refers to itself, so following the link without a stop would recurse forever. The
    // name argument below supplies the label that this object lacks.
    loose.Link = &loose;
    EXPECT_FALSE(s.SaveObject(&loose, QStringLiteral("loose")).isNull());
}

TEST(XmlSerialize, ColourOnlyModeWritesAcceptedIntegersOnly)
{
    TForm form(QStringLiteral("f_colour"));
    auto* kinds = new TKinds(&form, &form, QStringLiteral("kinds"));
    kinds->Color = 0x123456;
    kinds->Count = 77;
    kinds->part()->Color = 0x00FF00;
    kinds->Lines = {QStringLiteral("x")};
    TXMLSerialize s;
    Txmlser::setup_serializer(s);
    QStringList asked;
    // The callback decides per value: found set to true has the property written, and a changed
    // value replaces the one in the document. Adding 1 makes that visible, as 0x123456 is stored
    // as 0x123457.
    s.Oncheckcolor = [&](QVariant& value, const QString& name, bool& found) {
        asked << name;
        // Case matters in this test, so "headercolor", which a normal save writes, is not accepted
        // here.
        found = name.contains(QLatin1String("Color"));
        if (found) value = value.toInt() + 1;
    };
    const QDomElement cls = s.SaveComponent(kinds);
    // Owned parts and collection items go on, with their colours only.
    EXPECT_EQ(property_names(cls), (QStringList{"Color", "Marks", "Part", "Zones"}));
    EXPECT_EQ(property_of(cls, QStringLiteral("Color")).text(), QString::number(0x123457));
    const QDomElement part = property_of(cls, QStringLiteral("Part")).firstChildElement();
    EXPECT_EQ(property_names(part), QStringList{"Color"});
    // Enumerations, strings, floats and dates are never offered; integers and sets are.
    EXPECT_TRUE(asked.contains(QStringLiteral("Count")));
    EXPECT_TRUE(asked.contains(QStringLiteral("Options")));
    for (const char* never : {"Active", "Kind", "Caption", "Gain", "Stamp", "Big"})
        EXPECT_FALSE(asked.contains(QLatin1String(never))) << never;
}

// Loads xml (the body of a "classes" element) onto the components with the program's options.
void load_text(QObject* component, const QString& body, TXMLSerialize* serializer = nullptr)
{
    TXMLSerialize own;
    TXMLSerialize& s = serializer ? *serializer : own;
    // A serializer passed in is used exactly as the caller configured it; only the local one gets
    // the program's options. Tests choose between strict and tolerant loading through this
    // argument.
    if (!serializer) Txmlser::setup_serializer(s);
    // On failure ASSERT leaves only this helper, and the calling test goes on with an object that
    // nothing was loaded into.
    ASSERT_TRUE(s.setXMLText({QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"),
                              QStringLiteral("<classes>") + body + QStringLiteral("</classes>")}));
    s.LoadComponent(component);
}

TEST(XmlLoad, FileSetsOnlyStoredDisplayPropertiesAndNeverRenames)
{
    TForm form(QStringLiteral("f_only"));
    auto* kinds = new TKinds(&form, &form, QStringLiteral("kinds"));
    kinds->Caption = QStringLiteral("keep");
    kinds->Count = 1;
    // Class name and object name are spelled in other cases than the object's own, and the element
    // must still be matched, or Count would stay at 1.
    load_text(kinds, QStringLiteral(R"(<class classname="tkinds" name="KINDS"><properties>
        <property name="Name" type="String">evil</property>
        <property name="TabOrder" type="Integer">9</property>
        <property name="Hint" type="String">x</property>
        <property name="objectName" type="String">evil2</property>
        <property name="Caption" type="String"></property>
        <property name="Unknown" type="String">x</property>
        <property name="count" type="Integer">5</property>
        <property name="Font" type="Object" class="TFont"><class classname="TFont" name="Font"><properties>
          <property name="Size" type="Integer">40</property></properties></class></property>
      </properties></class>)"));
    EXPECT_EQ(kinds->objectName(), "kinds");
    EXPECT_EQ(kinds->TabOrder, 0);
    EXPECT_EQ(kinds->Hint, "");
    EXPECT_EQ(kinds->Caption, "keep");  // an empty element sets nothing
    EXPECT_EQ(kinds->Count, 5);         // names ignore case
    // The file offers size 40, but the class exclusion holds for loading as well, so the font is
    // not entered.
    EXPECT_EQ(kinds->font()->Size, 8);
    // QObject::setProperty creates a dynamic property for a name it does not know. An empty list
    // shows that neither "Unknown" nor an excluded name got through that way.
    EXPECT_TRUE(kinds->dynamicPropertyNames().isEmpty());
}

TEST(XmlLoad, SetErrorsAreIgnoredReportedOrRaised)
{
    TForm form(QStringLiteral("f_errors"));
    auto* kinds = new TKinds(&form, &form, QStringLiteral("kinds"));
    // Three values cannot be set: an enumerator that does not exist, a number with trailing text
    // and a time without seconds. The comma in "2,5" is accepted and gives 2.5.
    const QString body = QStringLiteral(R"(<class classname="TKinds" name="kinds"><properties>
        <property name="Kind" type="Enumeration">kFour</property>
        <property name="Count" type="Integer">12x</property>
        <property name="Stamp" type="Date">2019-05-06T07:08</property>
        <property name="Gain" type="Double">2,5</property>
      </properties></class>)");
    load_text(kinds, body);  // the program's options ignore set errors
    EXPECT_EQ(kinds->Kind, TKinds::kOne);
    // The 12 in front of the x is not taken over; a value that fails to convert leaves the
    // property as it was.
    EXPECT_EQ(kinds->Count, 0);
    EXPECT_EQ(kinds->Gain, 2.5);

    TXMLSerialize s;
    s.SpecialClasses = scTStrings | scTCollection | scTBitmap;
    QStringList failed;
    s.OnSetPropertyError = [&](TXMLSerialize&, const QString& property, QDomElement, const std::exception&, bool& handled) {
        failed << property;
        // Marking the error as handled lets the load go on with the next property, so all failures
        // of one pass are collected.
        handled = true;
    };
    load_text(kinds, body, &s);
    // The names come in the order of the file, not sorted, and Gain is not among them.
    EXPECT_EQ(failed, (QStringList{"Kind", "Count", "Stamp"}));

    // With neither the program's options nor a handler, the first failing property throws, and the
    // exception passes through LoadComponent and load_text to the test.
    TXMLSerialize strict;
    try {
        load_text(kinds, body, &strict);
        // Without this line a load that raised nothing would let the test pass.
        ADD_FAILURE() << "no exception";
    } catch (const EXSSetPropertyException& e) {
        EXPECT_STREQ(e.what(), "XML Serializer. Cannot set property value");
    }
}

TEST(XmlLoad, AnEnumerationGivenAsANumberMustNameAnEnumerator)
{
    TForm form(QStringLiteral("f_enum_numbers"));
    auto* kinds = new TKinds(&form, &form, QStringLiteral("kinds"));
    // Each call uses a fresh serializer but the same kinds object, so the value set by one call is
    // the starting point of the next. The return value tells whether the error event fired.
    const auto load_kind = [&](const char* number) {
        TXMLSerialize s;
        bool failed = false;
        s.OnSetPropertyError = [&](TXMLSerialize&, const QString&, QDomElement, const std::exception&, bool& handled) {
            failed = true;
            handled = true;
        };
        load_text(kinds, QStringLiteral(R"(<class classname="TKinds" name="kinds"><properties>
            <property name="Kind" type="Integer">%1</property></properties></class>)").arg(QLatin1String(number)), &s);
        return failed;
    };
    EXPECT_FALSE(load_kind("2"));
    EXPECT_EQ(kinds->Kind, TKinds::kThree);
    // 3 is the first number after kThree. 4294967298 is 2^32 + 2, which cut down to 32 bits would
    // be 2, the value already set; only the failure flag can reveal that case.
    for (const char* bad : {"5", "3", "-1", "4294967298"}) {
        EXPECT_TRUE(load_kind(bad)) << bad;
        EXPECT_EQ(kinds->Kind, TKinds::kThree) << bad;
    }
}

TEST(XmlLoad, CollectionsKeepTheirItemCountAndLinksFollowNames)
{
    TForm form(QStringLiteral("f_coll"));
    auto* kinds = new TKinds(&form, &form, QStringLiteral("kinds"));
    auto* a = new TBox(&form, &form, QStringLiteral("a"));
    // The 9 marks items the file does not touch: it describes two of the three, so the third must
    // still hold 9 and must not be removed.
    for (int i = 0; i < 3; ++i) static_cast<TZone*>(kinds->zones()->Add(new TZone))->Start = 9;
    kinds->Link = a;
    load_text(kinds, QStringLiteral(R"(<class classname="TKinds" name="kinds"><properties>
        <property name="Zones" type="Object" class="TZones"><class classname="TZones" name="Zones"><customdata>
          <class classname="TZone" name="Item_0"><properties><property name="Start" type="Double">1</property></properties></class>
          <class classname="TZone" name="Item_1"><properties><property name="Start" type="Double">2</property></properties></class>
        </customdata></class></property>
        <property name="Link" type="ObjectLink" class="TBox">missing</property>
      </properties></class>)"));
    EXPECT_EQ(kinds->zones()->Count(), 3);
    EXPECT_EQ(static_cast<TZone*>(kinds->zones()->Items(0))->Start, 1);
    EXPECT_EQ(static_cast<TZone*>(kinds->zones()->Items(1))->Start, 2);
    EXPECT_EQ(static_cast<TZone*>(kinds->zones()->Items(2))->Start, 9);
    EXPECT_EQ(kinds->Link, nullptr);  // a name the owner lacks empties the link

    // The load above emptied the link, and a link is followed only from a component it holds, so
    // it has to be filled again for the next case.
    kinds->Link = a;
    load_text(kinds, QStringLiteral(R"(<class classname="TKinds" name="kinds"><properties>
        <property name="Link" type="ObjectLink" class="TBox">../a</property></properties></class>)"));
    EXPECT_EQ(kinds->Link, a);  // no identifier: left alone
}

TEST(XmlLoad, ParentEntriesMoveControlsWithinTheirOwnerOnly)
{
    TForm form(QStringLiteral("f_parent"));
    auto* p1 = new TBox(&form, &form, QStringLiteral("p1"));
    auto* p2 = new TBox(&form, &form, QStringLiteral("p2"));
    // Lies on p1 but is owned by the form, so it can be looked up as a target by name and at the
    // same time would close a circle if p1 moved onto it.
    auto* inner = new TBox(p1, &form, QStringLiteral("inner"));
    auto* box = new TBox(p1, &form, QStringLiteral("box"));
    auto parent_entry = [](const char* name, const char* target) {
        return QStringLiteral(R"(<class classname="TBox" name="%1"><properties>
            <property name="Parent" type="Special" class="TWinControl">%2</property></properties></class>)")
            .arg(QLatin1String(name), QLatin1String(target));
    };
    load_text(box, parent_entry("box", "p2"));
    EXPECT_EQ(box->parentWidget(), p2);
    // QWidget::setParent hides the widget it moves, so a control given a new parent has to be
    // shown again.
    EXPECT_FALSE(box->isHidden());

    load_text(p1, parent_entry("p1", "inner"));  // would make a cycle
    EXPECT_EQ(p1->parentWidget(), &form);
    // A control cannot be its own parent; it stays on p2, where the first load put it.
    load_text(box, parent_entry("box", "box"));
    EXPECT_EQ(box->parentWidget(), p2);
    // The text begins with a valid name, but as a whole it is no identifier, so it must not be
    // shortened to "p1".
    load_text(box, parent_entry("box", "p1 ; rm"));
    EXPECT_EQ(box->parentWidget(), p2);
    load_text(&form, parent_entry("f_parent", "p1"));  // a window stays a window
    EXPECT_TRUE(form.isWindow());
    Q_UNUSED(inner);
}

TEST(XmlLoad, PicturesLoadEmptyOrCheckedBeforeUse)
{
    TForm form(QStringLiteral("f_pict"));
    auto* kinds = new TKinds(&form, &form, QStringLiteral("kinds"));
    TXMLSerialize s;
    Txmlser::setup_serializer(s);
    // Saved while the picture is still empty. Loading then has to clear the picture set in
    // between, unlike an empty string entry, which leaves the property alone.
    s.SaveComponent(kinds);  // an empty picture
    kinds->Picture = test_picture();
    s.LoadComponent(kinds);
    EXPECT_TRUE(kinds->Picture.isNull());

    // A header that claims 5000 x 5000 pixels over a few bytes: no picture is made of it.
    QByteArray bmp = "BM";
    // Appends the value's bytes in memory order, which is the order BMP uses on a little-endian
    // machine.
    auto put32 = [&](qint32 v) { bmp.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](qint16 v) { bmp.append(reinterpret_cast<const char*>(&v), 2); };
    // File header: 70 bytes in total, with pixel data from offset 54, that is 14 bytes of file
    // header plus 40 of info header. The remaining 16 bytes are the pixel data appended below.
    put32(70); put32(0); put32(54);
    // At 24 bits a row of 5000 pixels takes 15000 bytes, so the claimed image needs 75,000,000
    // bytes against the 16 that follow.
    put32(40); put32(5000); put32(5000); put16(1); put16(24); put32(0); put32(16);
    put32(2835); put32(2835); put32(0); put32(0);
    bmp.append(16, '\x7f');
    kinds->Picture = test_picture();
    load_text(kinds, QStringLiteral(R"(<class classname="TKinds" name="kinds"><properties>
        <property name="Picture" type="Object" class="TBitmap"><class classname="TBitmap" name="Picture">
        <customdata><![CDATA[%1]]></customdata></class></property></properties></class>)")
                         .arg(base64_encode_text(bmp)));
    // The earlier picture has to survive a rejected one, so bad data neither replaces nor clears
    // it.
    EXPECT_EQ(kinds->Picture, test_picture());
}

TEST(XmlLoad, ResetRestoresDefaultsOfPropertiesNotInTheFile)
{
    TForm form(QStringLiteral("f_reset"));
    auto* kinds = new TKinds(&form, &form, QStringLiteral("kinds"));
    kinds->Level = 9;
    TXMLSerialize s;  // default options reset defaults
    load_text(kinds, QStringLiteral(R"(<class classname="TKinds" name="kinds"><properties>
        <property name="Count" type="Integer">1</property></properties></class>)"), &s);
    // Level does not occur in the file, so the reset puts back its default of 3 in place of the 9.
    EXPECT_EQ(kinds->Level, 3);
    kinds->Level = 9;
    load_text(kinds, QStringLiteral(R"(<class classname="TKinds" name="kinds"><properties>
        <property name="Count" type="Integer">1</property></properties></class>)"));
    EXPECT_EQ(kinds->Level, 9);  // the program's options keep values
}

TEST(XmlLoad, EventsCanSkipObjectsAndProperties)
{
    TForm form(QStringLiteral("f_events"));
    auto* kinds = new TKinds(&form, &form, QStringLiteral("kinds"));
    kinds->Count = 4;
    kinds->Gain = 1;
    TXMLSerialize s;
    Txmlser::setup_serializer(s);
    // Called per property while saving; setting skip leaves the entry out of the document
    // altogether.
    s.OnStartPropertySave = [](TXMLSerialize&, QObject*, const QString&, const QString& property, bool& skip) {
        skip = property == QLatin1String("Gain");
    };
    const QDomElement cls = s.SaveComponent(kinds);
    EXPECT_TRUE(property_of(cls, QStringLiteral("Gain")).isNull());
    // The document holds 4, so Count staying at 0 after the load proves that the property was
    // skipped.
    kinds->Count = 0;
    s.OnStartPropertyLoad = [](TXMLSerialize&, QObject*, const QString&, const QString& property, QDomElement, bool& skip) {
        skip = property == QLatin1String("Count");
    };
    s.LoadComponent(kinds);
    EXPECT_EQ(kinds->Count, 0);
    s.OnStartObjectLoad = [](TXMLSerialize&, QObject*, const QString&, QDomElement, bool& skip) { skip = true; };
    // Removes the property handler, so that only the object event can still keep Count at 0 in the
    // last load.
    s.OnStartPropertyLoad = nullptr;
    s.LoadComponent(kinds);
    EXPECT_EQ(kinds->Count, 0);
}

TEST(XmlDocument, SettingsShapeTheDeclaration)
{
    TXMLSerialize s;
    EXPECT_EQ(s.XMLSettings().Encoding(), "ISO-8859-1");
    EXPECT_EQ(s.XMLSettings().Standalone(), TxsStandaloneType::No);
    // Standalone "no" is expressed by leaving the attribute out; only Yes adds it to the
    // declaration.
    EXPECT_EQ(s.XMLText().first(), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    s.XMLSettings().setStandalone(TxsStandaloneType::Yes);
    // An encoding of nothing but spaces falls back to ISO-8859-1, as the next line shows.
    s.XMLSettings().setEncoding(QStringLiteral("  "));
    EXPECT_EQ(s.XMLText().first(), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>");
    EXPECT_EQ(s.XMLSettings().Standalone(), TxsStandaloneType::Yes);
    QString error;
    // The inner class element is never closed, so parsing fails. The call reports this through its
    // result and the error text, and the document held before stays in place.
    EXPECT_FALSE(s.setXMLText({QStringLiteral("<classes><class></classes>")}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(s.XMLData().documentElement().tagName(), "classes");  // kept
}

} // namespace
