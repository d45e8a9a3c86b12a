// Setup and colour files: what is selected, file names, colour schemes, failures.
#include "foundation/xml/k_xmlser.h"

#include "foundation/ui/bk_omess.h"
#include "foundation/xml/k_XMLSerialize.h"
#include "platform/files/whole_file.h"
#include "tests/foundation/xml/xml_fixtures.h"

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QPalette>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// System colours carry 0xFF in the top byte and turn negative as int: 0xFF00000F becomes
// -16777201, the number written for p_in in the colour file further down.
constexpr int clBtnFace = static_cast<int>(0xFF00000Fu);
constexpr int clWindow = static_cast<int>(0xFF000005u);

// Opened without text translation, so CR LF pairs reach the line-ending check unchanged. A file
// that cannot be opened gives an empty array.
QByteArray read_all(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs that. A failure leaves only this helper, not the calling
// test. The bytes are on disk when it returns, since the QFile closes on leaving.
void write_all(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Looks at direct children of the root only, so a control nested in its owner's element is not
// listed.
QStringList top_level_names(const QString& path)
{
    QDomDocument doc;
    if (!doc.setContent(read_all(path))) return {QStringLiteral("<no xml>")};
    QStringList names;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.attribute(QStringLiteral("name"));
    return names;
}

// A form with a frame; some controls on the frame belong to the frame, others to the form.
struct Scene {
    // Arguments are Qt parent, owner and name. p_in lies on the frame but belongs to the form,
    // while ev_own has the frame as both parent and owner; this difference decides where each one
    // is written.
    Scene()
        : form(QStringLiteral("f_setup")), frame(new TFrameX(&form, &form, QStringLiteral("fr_dia"))),
          own(new TBox(frame, frame, QStringLiteral("ev_own"))), panel(new TBox(frame, &form, QStringLiteral("p_in"))),
          deep(new TBox(panel, &form, QStringLiteral("ev_deep"))),
          outside(new TBox(&form, &form, QStringLiteral("ev_outside")))
    {
    }
    // Members are initialised in this order and each uses earlier ones, so form must stay first
    // and panel before deep. The form is held by value and deletes the others as its Qt children.
    TForm form;
    TFrameX* frame;
    TBox* own;
    TBox* panel;
    TBox* deep;
    TBox* outside;
    // The cast lets a const method hand out the form as a changeable pointer like the rest.
    QList<TBox*> all() const { return {&const_cast<TForm&>(form), frame, own, panel, deep, outside}; }
};

class XmlFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        saved_report = Txmlser::report;
        Txmlser::report = [this](const QString& title, const QString& text) { reports << title + u'|' + text; };
    }
    void TearDown() override
    {
        Txmlser::report = saved_report;
        // Cleared here as well, so a test that stops halfway cannot make saves fail in the tests
        // after it.
        Txmlser::before_commit = nullptr;
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    QStringList reports;
    std::function<void(const QString&, const QString&)> saved_report;
};

TEST_F(XmlFiles, FileNamesGetXmlOnlyWithoutExtension)
{
    Scene s;
    QDir(dir.path()).mkdir(QStringLiteral("conf.d"));
    // Three rules: a bare name gets .xml, an existing extension stays, and a dot in a folder name
    // does not count as an extension, so conf.d/diaas still becomes diaas.xml.
    struct Case {
        QString given;
        QString written;
    } cases[] = {
        {path(QStringLiteral("setup")), path(QStringLiteral("setup.xml"))},
        {path(QStringLiteral("single.diaxml")), path(QStringLiteral("single.diaxml"))},
        {path(QStringLiteral("conf.d/diaas")), path(QStringLiteral("conf.d/diaas.xml"))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xmlser.Save_comp(s.frame, c.given, true), 0);
        EXPECT_TRUE(QFile::exists(c.written)) << c.written.toStdString();
        // Loading is given the same unfinished name and must arrive at the same file as saving
        // did.
        EXPECT_EQ(xmlser.load_comp(s.frame, c.given), 0);
    }
    // No name: the component's own, relative to the working folder.
    const QString cwd = QDir::currentPath();
    // The working folder belongs to the whole process, so it is put back right after the save.
    QDir::setCurrent(dir.path());
    EXPECT_EQ(xmlser.Save_comp(s.frame, QString(), true), 0);
    QDir::setCurrent(cwd);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("fr_dia.xml"))));
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

TEST_F(XmlFiles, ListedEntriesSelectTheControlsOnThem)
{
    Scene s;
    const QString file = path(QStringLiteral("diaas.xml"));
    ASSERT_EQ(xmlser.Save_comp(s.frame, file, true), 0);
    // p_in and ev_deep lie on the frame but are owned by the form, so they get elements of their
    // own beside it. ev_own is nested in fr_dia and therefore missing from this list.
    EXPECT_EQ(top_level_names(file), (QStringList{"fr_dia", "p_in", "ev_deep"}));
    // The frame's element holds what the frame owns.
    const QByteArray text = read_all(file);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"));
    EXPECT_FALSE(text.contains("ev_outside"));
    // Equal counts mean that no line feed stands without a carriage return before it.
    EXPECT_EQ(text.count("\n"), text.count("\r\n"));

    // Without the frame itself its element disappears, and ev_own goes with it.
    ASSERT_EQ(xmlser.Save_comp(s.frame, file, false), 0);
    EXPECT_EQ(top_level_names(file), (QStringList{"p_in", "ev_deep"}));

    // A form is saved whole.
    xmlser.clear_arr();
    // The flag is false here, yet the form's own element is still written.
    xmlser.add_arr(&s.form, false);
    ASSERT_EQ(xmlser.Save_arr(file), 0);
    EXPECT_EQ(top_level_names(file), QStringList{"f_setup"});
    EXPECT_TRUE(read_all(file).contains("ev_outside"));
}

TEST_F(XmlFiles, LoadRestoresListedControlsAndIgnoresTheRest)
{
    Scene s;
    for (TBox* b : s.all()) b->Tag = 1;
    const QString file = path(QStringLiteral("diabm"));
    xmlser.clear_arr();
    xmlser.add_arr(s.frame, true);
    ASSERT_EQ(xmlser.Save_arr(file), 0);
    // Tag 1 is in the file and 2 is only in memory, so after loading the tag tells which controls
    // were restored. ev_own returns to 1 through the frame's element.
    for (TBox* b : s.all()) b->Tag = 2;
    EXPECT_EQ(xmlser.load_arr(file), 0);
    for (TBox* b : QList<TBox*>{s.frame, s.own, s.panel, s.deep}) EXPECT_EQ(b->Tag, 1) << b->objectName().toStdString();
    EXPECT_EQ(s.outside->Tag, 2);
    EXPECT_EQ(s.form.Tag, 2);

    // A file without some of the listed controls, with elements nobody has.
    write_all(path(QStringLiteral("partial.xml")), R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<classes>
  <class classname="TBox" name="ev_deep"><properties><property name="Tag" type="Integer">3</property></properties></class>
  <class classname="TBox" name="ev_ghost"><properties><property name="Tag" type="Integer">4</property></properties></class>
</classes>)");
    // Neither the unknown ev_ghost nor the absent p_in is an error: the result is 0, and p_in
    // keeps the 1 from the load before.
    EXPECT_EQ(xmlser.load_comp(s.frame, path(QStringLiteral("partial"))), 0);
    EXPECT_EQ(s.deep->Tag, 3);
    EXPECT_EQ(s.panel->Tag, 1);
    // A missing file gives -1 and no message, unlike a file that exists but cannot be used, which
    // gives -2 and a report.
    EXPECT_EQ(xmlser.load_comp(s.frame, path(QStringLiteral("missing"))), -1);
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(XmlFiles, FailedSaveKeepsThePreviousFile)
{
    Scene s;
    const QString file = path(QStringLiteral("diact.xml"));
    ASSERT_EQ(xmlser.Save_comp(s.frame, file, true), 0);
    const QByteArray before = read_all(file);
    // Makes the new content differ from the old, so the byte comparison can tell whether the file
    // was replaced.
    s.deep->Tag = 99;

    // The hook can refuse a save before the new file takes the place of the old one.
    Txmlser::before_commit = [](QIODevice&) { return false; };  // the disk gives up mid-save
    EXPECT_EQ(xmlser.Save_comp(s.frame, file, true), -2);
    EXPECT_EQ(read_all(file), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"diact.xml"});  // no temporary left
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("not saved"))) << reports[0].toStdString();

    Txmlser::before_commit = nullptr;
    QDir(dir.path()).mkdir(QStringLiteral("folder.xml"));  // a name that cannot become a file
    EXPECT_EQ(xmlser.Save_comp(s.frame, path(QStringLiteral("folder.xml")), true), -2);
    EXPECT_EQ(reports.size(), 2);

    // A folder that takes no file: the report names the file and the system's reason.
    write_denied_hook() = [d = dir.path()](const QString& p) { return p.startsWith(d); };
    EXPECT_EQ(xmlser.Save_comp(s.frame, file, true), -2);
    write_denied_hook() = nullptr;
    ASSERT_EQ(reports.size(), 3);
    EXPECT_EQ(reports[2], QStringLiteral("Setup file|diagram settings not saved to ") + file + QStringLiteral(": Permission denied"));
    EXPECT_EQ(read_all(file), before);

    EXPECT_EQ(xmlser.Save_comp(s.frame, file, true), 0);
    // Once the hooks are cleared the same save works, and the changed tag finally reaches the
    // file.
    EXPECT_TRUE(read_all(file).contains("99"));
}

TEST_F(XmlFiles, CorruptOrForeignFilesChangeNothing)
{
    // Well-formed, but with a thousand nested elements under the root; it has to be refused like
    // the broken texts.
    const QByteArray deep = "<classes>" + QByteArray("<a>").repeated(1000) + QByteArray("</a>").repeated(1000) + "</classes>";
    const QByteArray cases[] = {
        "",
        "\x00\x01\x02garbage",
        "<?xml version=\"1.0\"?><html><body/></html>",
        "<classes><class classname=\"TBox\" name=\"ev_deep\"><properties>",
        deep,
    };
    Scene s;
    s.deep->Tag = 5;
    int n = 0;
    for (const QByteArray& bytes : cases) {
        // Names the file and counts it, so from here n is also the number of reports expected. For
        // bad0.xml n becomes 1: one report after load_comp, two after colors_comp, and one again
        // after removeLast.
        const QString file = path(QStringLiteral("bad%1.xml").arg(n++));
        write_all(file, bytes);
        EXPECT_EQ(xmlser.load_comp(s.frame, file), -2) << bytes.left(40).toStdString();
        EXPECT_EQ(s.deep->Tag, 5);
        EXPECT_EQ(reports.size(), n);
        EXPECT_EQ(xmlser.colors_comp(s.frame, file, false), -2);
        EXPECT_EQ(reports.size(), n + 1);
        reports.removeLast();
    }
}

TEST_F(XmlFiles, CorruptFileIsShownInTheMessageWindow)
{
    // Puts the real callback back, so the failure goes to the message window instead of the list.
    Txmlser::report = saved_report;
    Scene s;
    const QString file = path(QStringLiteral("broken.xml"));
    write_all(file, "<classes><class");
    EXPECT_EQ(xmlser.load_comp(s.frame, file), -2);
    ASSERT_TRUE(omessage->visible());
    EXPECT_TRUE(omessage->form()->ltxt.contains(file));
    // The window is shared, so it must not stay open for later tests.
    omessage->hide();
}

TEST_F(XmlFiles, StyleColoursReplaceSystemColours)
{
    Scene s;
    s.panel->Color = clBtnFace;
    s.deep->Color = 0xF0FBFF;
    s.own->Color = clWindow;
    s.frame->Tag = 0xC0C0C0;  // a colour value, but no colour property
    auto* kinds = new TKinds(s.frame, s.frame, QStringLiteral("kinds"));
    kinds->headercolor = 0x123456;
    // The same colour is replaced on p_in, so an unchanged value here shows that the font was
    // passed over.
    kinds->font()->Color = clBtnFace;
    kinds->Count = 0x808080;

    // With an empty file name the colours come from the current style and nothing is saved.
    EXPECT_EQ(xmlser.colors_comp(&s.form, QString(), false), 0);
    EXPECT_EQ(s.panel->Color, 0xE9E9E9);
    EXPECT_EQ(s.deep->Color, 0xE6E6E6);
    const QColor base = QApplication::palette().color(QPalette::Active, QPalette::Base);
    // Colour integers hold red in the lowest byte: red 0x12, green 0x34 and blue 0x56 give
    // 0x563412.
    EXPECT_EQ(s.own->Color, base.red() | base.green() << 8 | base.blue() << 16);
    EXPECT_EQ(s.frame->Tag, 0xC0C0C0);  // the style's silver is silver
    EXPECT_EQ(kinds->headercolor, 0x123456);
    EXPECT_EQ(kinds->font()->Color, clBtnFace);  // fonts are never written
    EXPECT_EQ(kinds->Count, 0xA0A0A0);  // first matching row wins, whatever the name
    EXPECT_TRUE(reports.isEmpty());

    // With save set, the scheme goes to the file, colours only; the frame stands for itself
    // and what it owns.
    s.own->Color = clBtnFace;
    const QString file = path(QStringLiteral("colors.xml"));
    // No colors.xml exists yet in this test's folder, so the style's colours are applied and then
    // written. The next test has the file in place and gets its values instead, with the same
    // flag.
    EXPECT_EQ(xmlser.colors_comp(s.frame, file, true), 0);
    const QByteArray text = read_all(file);
    // Colours are stored as decimal text, so 0xE9E9E9 is looked for as 15329769.
    EXPECT_TRUE(text.contains(QByteArray::number(0xE9E9E9)));
    EXPECT_FALSE(text.contains("\"Left\""));
    EXPECT_FALSE(text.contains("\"Parent\""));
}

TEST_F(XmlFiles, ColourFileSetsItsValuesWhateverTheStyle)
{
    Scene s;
    s.panel->Color = clBtnFace;
    s.panel->Caption = QStringLiteral("old");
    const QString file = path(QStringLiteral("colors.xml"));
    write_all(file, R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<classes><class classname="TForm" name="f_setup"><properties>
  <property name="Color" type="Integer">255</property></properties><components>
  <class classname="TBox" name="p_in"><properties>
    <property name="Color" type="Integer">-16777201</property>
    <property name="Caption" type="String">new</property></properties></class>
</components></class></classes>)");
    EXPECT_EQ(xmlser.colors_comp(&s.form, file, true), 0);
    EXPECT_EQ(s.form.Color, 255);
    // The file holds this very system colour. Had the style been applied as well, the panel would
    // show 0xE9E9E9.
    EXPECT_EQ(s.panel->Color, clBtnFace);
    EXPECT_EQ(s.panel->Caption, "new");  // every stored property is set
}

TEST_F(XmlFiles, MessageWindowGetsTheSchemeWhenCreated)
{
    install_colour_scheme();
    ASSERT_TRUE(omessage_tool::scheme_hook);
    TBox box(nullptr, nullptr, QStringLiteral("f_mess"));
    box.Color = clBtnFace;
    // Called by hand on a plain box, so the test needs no message window.
    omessage_tool::scheme_hook(&box);
    EXPECT_EQ(box.Color, 0xE9E9E9);
}

} // namespace
