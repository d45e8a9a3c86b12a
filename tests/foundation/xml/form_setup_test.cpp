// Setup files of real windows: a form base with value controls, a collapsible panel and a
// frame holding a scope, saved with Txmlser and loaded onto a fresh window.
#include "foundation/controls/brelk2014.h"
#include "foundation/controls/k_valuewins.h"
#include "foundation/forms/k_autoform.h"
#include "foundation/widgets/k_fbutton.h"
#include "foundation/widgets/k_navi.h"
#include "foundation/widgets/k_zoom.h"
#include "foundation/xml/k_owner.h"
#include "foundation/xml/k_xmlser.h"
#include "platform/flatpanel/flatpanel.h"
#include "platform/flatpanel/tframe.h"
#include "platform/plot/scope.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The widget gets its name only after construction, which is early enough because ownership is
// worked out from name and placement at the moment it is asked for. The Qt parent deletes the
// widget, so callers must not.
template <class T> T* placed(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A tool window as the application builds one; no control registers itself.
class TFsetup : public TFautoform {
public:
    TFsetup()
    {
        // The saved file and the component paths both start from this name, so the expected
        // strings in the tests depend on it.
        setObjectName(QStringLiteral("f_setup"));
        cp_values = placed<Tcp>(client(), "cp_values");
        cp_values->set_headercaption(QStringLiteral("values"));
        cp_values->set_Collapsedenabled(true);
        sonavix::vcl::set_geometry(cp_values, QRect(0, 0, 300, 200));
        auto* row = new sonavix::TFlatPanel(cp_values);  // unnamed: no component of its own
        sonavix::vcl::set_geometry(row, QRect(0, 20, 300, 60));
        // The Qt parent is the unnamed row, yet the control counts as lying on cp_values, because
        // a panel without a name is passed over. The tests check both relations.
        ev_gain = placed<Tev>(row, "ev_gain");
        // Limits belong to the constructor, not to set_user_values, so the window that loads a
        // file already has them. The later value 42.5 lies within 100, as 250 lies within the 1000
        // of ev_depth.
        ev_gain->set_valmax(100);
        cb_filter = placed<Tcb>(cp_values, "cb_filter");
        sv_info = placed<Tsv>(client(), "sv_info");
        navi = placed<TNavi>(client(), "navi");
        zoom = placed<TZoom>(client(), "zoom_x");
        zoom->set_Max(100);
        // Created after navi and zoom but placed on cp_values, so the saved file must list it with
        // the panel's controls, before sv_info. Creation order alone would put it after zoom_x.
        fb_start = placed<Tfbutton>(cp_values, "fb_start");
        fr_dia = placed<sonavix::TFrame>(client(), "fr_dia");
        // Parent is the frame, not the client area. That makes the frame its owner, and saving the
        // frame alone takes the scope along.
        dia_ascan = placed<sonavix::TSLScope>(fr_dia, "dia_ascan");
        ev_depth = placed<Tev>(fr_dia, "ev_depth");  // same kind of name in another owner
        ev_depth->set_valmax(1000);
        // Saving and loading windows both get three channels and three cursors here, so the
        // indexes 0 to 2 used by the helpers below exist on each side.
        for (int i = 0; i < 3; ++i) {
            dia_ascan->Channels()->Add();
            dia_ascan->Cursors()->Add();
        }
    }

    // Plain pointers into the widget tree; Qt deletes the controls through their parents, so they
    // are valid only while the window lives.
    Tcp* cp_values;
    Tev* ev_gain;
    Tcb* cb_filter;
    Tsv* sv_info;
    TNavi* navi;
    TZoom* zoom;
    Tfbutton* fb_start;
    sonavix::TFrame* fr_dia;
    sonavix::TSLScope* dia_ascan;
    Tev* ev_depth;
};

// The values a user would have set before saving.
void set_user_values(TFsetup& f)
{
    // Each value has to differ from what a fresh TFsetup shows, or the check after loading would
    // pass without a load. For example ev_gain starts at 0 and gets 42.5.
    f.ev_gain->set_value(42.5);
    f.ev_gain->set_Color(0x00C0FF);
    f.ev_gain->set_Left(17);
    f.ev_gain->set_Top(23);
    f.ev_gain->set_Width(140);
    f.cb_filter->setChecked(true);
    f.sv_info->set_l1_text(QStringLiteral("12.5 dB"));
    f.sv_info->set_l1_color(0x0000FF);
    f.cp_values->set_headercolor(0x336699);
    // The window is saved with the panel collapsed, which shows that ev_gain and cb_filter are
    // still written while their panel is folded.
    f.cp_values->set_Collapsed(true);
    f.ev_depth->set_value(250);
    f.zoom->set_Start(20);
    f.zoom->set_Finish(60);
    f.zoom->set_Top(300);
    f.fb_start->set_Color(0x00FFFF);
    f.dia_ascan->setColor(0x202020);
    f.dia_ascan->set_Left(5);
    f.dia_ascan->set_Height(180);
    // Changes go to different items of the lists, so a load that put stored items back at the
    // wrong index would be noticed.
    f.dia_ascan->Channels()->Items(1)->setName(QStringLiteral("envelope"));
    f.dia_ascan->Channels()->Items(1)->setColor(0x00FF00);
    f.dia_ascan->Channels()->Items(2)->setVisible(false);
    f.dia_ascan->Cursors()->Items(0)->setKind(sonavix::PlotEnums::ckVerticalLine);
    // Both numbers are exact in binary, as is 42.5 above, so the later comparison can use plain
    // equality on doubles.
    f.dia_ascan->Cursors()->Items(0)->setPosition(12.25, -0.5);
    f.dia_ascan->Cursors()->Items(2)->setName(QStringLiteral("gate"));
}

// Counterpart of set_user_values: a value added there needs its check here. EXPECT is used so that
// one lost value does not hide the others.
void expect_user_values(TFsetup& f)
{
    EXPECT_EQ(f.ev_gain->value(), 42.5);
    EXPECT_EQ(f.ev_gain->Color(), 0x00C0FF);
    EXPECT_EQ(f.ev_gain->vcl_Left(), 17);
    EXPECT_EQ(f.ev_gain->vcl_Top(), 23);
    EXPECT_EQ(f.ev_gain->vcl_Width(), 140);
    EXPECT_TRUE(f.cb_filter->isChecked());
    EXPECT_EQ(f.sv_info->l1_text(), "12.5 dB");
    EXPECT_EQ(f.sv_info->l1_color(), 0x0000FF);
    EXPECT_EQ(f.cp_values->headercolor(), 0x336699);
    EXPECT_TRUE(f.cp_values->Collapsed());
    EXPECT_EQ(f.ev_depth->value(), 250);
    EXPECT_EQ(f.zoom->get_Start(), 20);
    EXPECT_EQ(f.zoom->get_Finish(), 60);
    EXPECT_EQ(f.zoom->vcl_Top(), 300);
    EXPECT_EQ(f.fb_start->Color(), 0x00FFFF);
    EXPECT_EQ(f.dia_ascan->Color(), 0x202020);
    EXPECT_EQ(f.dia_ascan->vcl_Left(), 5);
    EXPECT_EQ(f.dia_ascan->vcl_Height(), 180);
    EXPECT_EQ(f.dia_ascan->Channels()->Items(1)->Name(), "envelope");
    EXPECT_EQ(f.dia_ascan->Channels()->Items(1)->Color(), 0x00FF00);
    EXPECT_FALSE(f.dia_ascan->Channels()->Items(2)->Visible());
    EXPECT_EQ(f.dia_ascan->Cursors()->Items(0)->Kind(), sonavix::PlotEnums::ckVerticalLine);
    EXPECT_EQ(f.dia_ascan->Cursors()->Items(0)->X(), 12.25);
    EXPECT_EQ(f.dia_ascan->Cursors()->Items(0)->Y(), -0.5);
    EXPECT_EQ(f.dia_ascan->Cursors()->Items(2)->Name(), "gate");
}

// Names of the class elements directly under the root, and under each "components".
QStringList element_names(const QString& path)
{
    QFile file(path);
    QDomDocument doc;
    // An unreadable file yields a marker instead of an empty list, so a failed comparison shows
    // the cause at once.
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file)) return {QStringLiteral("<no xml>")};
    QStringList names;
    // The search goes depth first through the whole document, so a window comes before its
    // controls and a panel before those saved under it.
    const QDomNodeList classes = doc.elementsByTagName(QStringLiteral("class"));
    for (int i = 0; i < classes.size(); ++i) {
        const QDomElement e = classes.at(i).toElement();
        const QString parent = e.parentNode().nodeName();
        // Class elements can also stand inside a property, as parts of a control. Their parent
        // node has another name, which keeps them out of the result.
        if (parent == QLatin1String("classes") || parent == QLatin1String("components"))
            names << e.attribute(QStringLiteral("name"));
    }
    return names;
}

class FormSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The report callback is static and outlives the test, so the former one is kept for
        // TearDown. The replacement captures this fixture and must not stay installed after it is
        // gone.
        saved_report = Txmlser::report;
        Txmlser::report = [this](const QString& title, const QString& text) { reports << title + u'|' + text; };
    }
    void TearDown() override { Txmlser::report = saved_report; }

    // Removes the folder and the files in it when the fixture is destroyed.
    QTemporaryDir dir;
    QStringList reports;
    std::function<void(const QString&, const QString&)> saved_report;
};

TEST_F(FormSetup, WholeWindowRoundTripsOntoAFreshWindow)
{
    const QString file = dir.filePath(QStringLiteral("diaas.xml"));
    {
        // The inner block destroys this window before the second one is built. Both are called
        // f_setup, so they should not be open together while components are looked up by name.
        TFsetup a;
        set_user_values(a);
        // The serializer object is shared between tests, so its list is emptied before the window
        // is added; the same is done again before loading.
        xmlser.clear_arr();
        xmlser.add_arr(&a, true);
        ASSERT_EQ(xmlser.Save_arr(file), 0);
    }
    // The window with its controls; the frame's controls under the frame; no parts of
    // controls (the panel's row, the navigator's buttons, the scope's lists).
    EXPECT_EQ(element_names(file).join(u',').toStdString(),
              "f_setup,cp_values,ev_gain,cb_filter,fb_start,sv_info,navi,zoom_x,fr_dia,dia_ascan,ev_depth");

    TFsetup b;
    xmlser.clear_arr();
    xmlser.add_arr(&b, true);
    ASSERT_EQ(xmlser.load_arr(file), 0);
    expect_user_values(b);
    EXPECT_EQ(b.ev_gain->parentWidget()->parentWidget(), b.cp_values);  // stays on its row
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

TEST_F(FormSetup, FrameSetupRestoresItsScopeAndNeverRenamesAComponent)
{
    const QString file = dir.filePath(QStringLiteral("ascan.diaxml"));
    {
        TFsetup a;
        set_user_values(a);
        // The last argument asks for the frame's own element besides the controls on it.
        ASSERT_EQ(xmlser.Save_comp(a.fr_dia, file, true), 0);
    }
    EXPECT_EQ(element_names(file).join(u',').toStdString(), "fr_dia,dia_ascan,ev_depth");

    // A file that names the scope otherwise inside its element still finds it by the
    // element's name and leaves its name alone.
    QFile f(file);
    QDomDocument doc;
    ASSERT_TRUE(f.open(QIODevice::ReadOnly) && doc.setContent(&f));
    // Closed here because the same QFile is opened again for writing below.
    f.close();
    int renamed = 0;
    const QDomNodeList props = doc.elementsByTagName(QStringLiteral("property"));
    for (int i = 0; i < props.size(); ++i) {
        QDomElement p = props.at(i).toElement();
        // Only the stored Name property is changed. The name attribute of the class element still
        // says dia_ascan, so the two now disagree.
        if (p.attribute(QStringLiteral("name")) == QLatin1String("Name") && p.text() == QLatin1String("dia_ascan")) {
            p.firstChild().setNodeValue(QStringLiteral("renamed"));
            ++renamed;
        }
    }
    // Guards the test itself: with no match the file would be unchanged and the checks below would
    // prove nothing about renaming.
    ASSERT_EQ(renamed, 1);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(doc.toByteArray());
    // Flushes the new text to disk before load_comp opens the file by its path.
    f.close();

    TFsetup b;
    ASSERT_EQ(xmlser.load_comp(b.fr_dia, file), 0);
    EXPECT_EQ(b.dia_ascan->objectName(), "dia_ascan");
    EXPECT_EQ(b.dia_ascan->Channels()->Items(1)->Name(), "envelope");
    EXPECT_EQ(b.dia_ascan->Color(), 0x202020);
    EXPECT_EQ(b.dia_ascan->Cursors()->Items(0)->X(), 12.25);
    EXPECT_EQ(b.ev_depth->value(), 250);
    EXPECT_EQ(b.ev_gain->value(), 0);  // not in the frame's file
    EXPECT_FALSE(b.cp_values->Collapsed());
}

TEST(FormOwnership, WindowOwnsItsPlacedControlsAndTheFrameItsOwn)
{
    TFsetup f;
    // Looked up in capitals although the form is named f_setup, so the search must ignore case.
    EXPECT_EQ(find_global_component(QStringLiteral("F_SETUP")), &f);
    EXPECT_EQ(owner_of(&f), nullptr);
    EXPECT_EQ(owner_of(f.ev_gain), &f);
    EXPECT_EQ(owner_of(f.fr_dia), &f);
    EXPECT_EQ(owner_of(f.dia_ascan), f.fr_dia);
    EXPECT_EQ(parent_control(f.ev_gain), f.cp_values);
    EXPECT_EQ(parent_control(f.cb_filter), f.cp_values);
    // With no starting component the first part must name a window; each further part is then
    // sought among what the previous one owns. Hence f_setup, then fr_dia, then ev_depth, and not
    // ev_gain's owner.
    EXPECT_EQ(resolve_component_path(QStringLiteral("f_setup.fr_dia.ev_depth"), nullptr), f.ev_depth);
    // Parts of controls are no components, named or not.
    for (QObject* part : f.navi->findChildren<QObject*>()) EXPECT_FALSE(is_component(part));
    // findChildren searches all levels, so nested parts are covered too.
    for (QObject* part : f.sv_info->findChildren<QObject*>()) EXPECT_FALSE(is_component(part));
    for (QObject* part : f.ev_gain->findChildren<QObject*>()) EXPECT_FALSE(is_component(part));
}

} // namespace
