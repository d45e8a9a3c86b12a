// Preset files, the preset window's list and the main window's Presets tab in the running
// program.
#include "tests/app/program/program_fixture.h"

#include "app/settings/uf_config.h"
#include "app/settings/uf_params.h"
#include "app/settings/uf_presets.h"
#include "foundation/tools/bk_fileseam.h"

namespace {

struct Values {
    bool orvi_invert;
    QString def_path;
    double main_prf;
    double params_4mhz;
    double ascan_middle;
    QString workplace;
    bool usb_visible;
    bool operator==(const Values&) const = default;
};

void PrintTo(const Values& v, std::ostream* os)
{
    *os << v.orvi_invert << " " << v.def_path.toStdString() << " " << v.main_prf << " " << v.params_4mhz << " "
        << v.ascan_middle << " '" << v.workplace.toStdString() << "' " << v.usb_visible;
}

void put(const Values& v)
{
    f_orvi->cb_invert->setChecked(v.orvi_invert);
    f_def->sv_path->set_l0_text(v.def_path);
    f_main->ev_prf->set_value(v.main_prf);
    f_params->evp_4MHz->set_val1(v.params_4mhz);
    f_ascan->ev_fftmiddle->set_value(v.ascan_middle);
    f_config->ed_workplace->setText(v.workplace);
    f_config->cb_usbvis->setChecked(v.usb_visible);
}

Values get()
{
    return {f_orvi->cb_invert->isChecked(), f_def->sv_path->l0_text(), f_main->ev_prf->value(),
            f_params->evp_4MHz->val1(), f_ascan->ev_fftmiddle->value(), f_config->ed_workplace->text(),
            f_config->cb_usbvis->isChecked()};
}

const Values first{true, QStringLiteral("/lab/a"), 120, 3.5, 2.5, QStringLiteral("lab A"), false};
const Values second{false, QStringLiteral("/lab/b"), 60, 4, 2, QString(), true};

bool tab_visible(QWidget* t) { return f_main->PC_main->isTabVisible(f_main->PC_main->indexOf(t)); }

} // namespace

TEST_F(ProgramTest, PresetSavesAndRestoresEveryWindow)
{
    start_program();
    // A preset holds every window, also with saving at the end switched off.
    f_config->cb_save2ini->setChecked(false);
    put(first);
    const QString file = prog + QStringLiteral("probe A.ini");
    ASSERT_TRUE(f_presets->save(file)) << f_presets->last_error.toStdString();
    {
        TBmeminifile f(file);
        for (const char* s : {"f_orvi", "f_def", "f_main", "f_params", "f_ascan", "f_config"})
            EXPECT_TRUE(f.SectionExists(QString::fromLatin1(s))) << s;
        EXPECT_FALSE(f.SectionExists(QStringLiteral("f_presets")));
    }
    put(second);
    ASSERT_TRUE(tab_visible(f_main->ts_usb));
    ASSERT_TRUE(f_presets->load(file)) << f_presets->last_error.toStdString();
    EXPECT_EQ(get(), first);
    EXPECT_FALSE(tab_visible(f_main->ts_usb)); // the configuration acts as it loads
    EXPECT_FALSE(f_main->save2ini);

    // A save that cannot write its file fails and says why; the file is left as it was.
    const QByteArray before = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    put(second);
    write_denied_hook() = [&](const QString& p) { return p == file; };
    EXPECT_FALSE(f_presets->save(file));
    EXPECT_EQ(f_presets->last_error, QStringLiteral("Permission denied"));
    script.answer_save(file);
    f_presets->fb_savepresetClick();
    write_denied_hook() = {};
    EXPECT_EQ(script.last().text, QStringLiteral("preset not saved to ") + file + QStringLiteral(": Permission denied"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);

    // "Save actual parameter to file" adds ".ini" to a bare name.
    script.answer_save(prog + QStringLiteral("bare"));
    f_presets->fb_savepresetClick();
    EXPECT_TRUE(QFileInfo::exists(prog + QStringLiteral("bare.ini")));
    EXPECT_EQ(script.asked().back().file.title, QStringLiteral("select filename to save preset"));
}

// "Save actual parameter to file" refuses the program's own files, however they are named,
// and leaves them as they were; a file of the same name elsewhere is an ordinary preset, and
// loading a preset from the settings file stays allowed.
TEST_F(ProgramTest, APresetIsNeverSavedOverTheProgramsOwnFiles)
{
    start_program();
    const QString ini = prog + QStringLiteral("sonavix.ini");
    ASSERT_TRUE(QFileInfo::exists(ini));
    ASSERT_TRUE(QFile::link(ini, prog + QStringLiteral("link.ini")));
    QDir().mkpath(prog + QStringLiteral("conf"));
    const QString settings = QStringLiteral("the program keeps its settings in this file");
    const struct {
        QString name;
        QString reason;
    } cases[] = {
        {ini, settings},
        {prog + QStringLiteral("data/../sonavix.ini"), settings},
        {prog + QStringLiteral("link.ini"), settings},
        {oreg.swap_name(), settings},
        {ini + QStringLiteral(".damaged"), QStringLiteral("the program keeps a damaged settings file here")},
        {ini + QStringLiteral(".damaged3"), QStringLiteral("the program keeps a damaged settings file here")},
        {prog + QStringLiteral("conf/./diact.xml"), QStringLiteral("the program keeps its diagram setups in this file")},
        {prog + QStringLiteral("colors.xml"), QStringLiteral("the program keeps its diagram colours in this file")},
    };
    auto bytes = [](const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QByteArray before = bytes(c.name);
        script.answer_save(c.name);
        f_presets->fb_savepresetClick();
        EXPECT_EQ(script.last().text.toStdString(), (QStringLiteral("preset not saved to ") + c.name + QStringLiteral(": ") +
                                                     c.reason + QStringLiteral(": choose another name for the preset"))
                                                        .toStdString());
        EXPECT_EQ(script.last().msg_kind, sonavix::MsgKind::Error);
        EXPECT_EQ(bytes(c.name), before);
    }
    // Not the program's own: the same name in another folder, another copy's name.
    for (const QString& other : {prog + QStringLiteral("data/sonavix.ini"), ini + QStringLiteral(".damaged.ini")}) {
        EXPECT_TRUE(f_presets->save(other)) << other.toStdString() << ": " << f_presets->last_error.toStdString();
        EXPECT_TRUE(f_presets->load(other)) << other.toStdString() << ": " << f_presets->last_error.toStdString();
    }
    // The configuration window's "Save" writes the settings file itself, which loads as a preset.
    EXPECT_TRUE(f_presets->save(QString())) << f_presets->last_error.toStdString();
    EXPECT_TRUE(f_presets->load(ini)) << f_presets->last_error.toStdString();
}

TEST_F(ProgramTest, PresetLoadThatFailsHalfWayTellsFileAndReason)
{
    start_program();
    f_config->cb_preset->setChecked(true);
    put(first);
    const QString file = prog + QStringLiteral("broken.ini");
    ASSERT_TRUE(f_presets->save(file));
    {
        TBmeminifile f(file);
        f.WriteString(QStringLiteral("f_params"), QStringLiteral("evp_4MHz_1"), QStringLiteral("abc"));
        ASSERT_TRUE(f.UpdateFile());
    }
    put(second);
    f_presets->strlist[0] = file;
    f_main->ts_presetsShow();
    ASSERT_EQ(f_main->rg_presets->Items(), (QStringList{QStringLiteral("default"), QStringLiteral("broken")}));
    f_main->rg_presets->set_ItemIndex(1);
    f_main->b_refreshpresetsClick();
    const QString text = script.last().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("preset not loaded completely:\r") + file)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[f_params] evp_4MHz_1=abc is not a number"))) << text.toStdString();
    // What could be read is in place, before and after the bad value.
    Values expect = first;
    expect.params_4mhz = second.params_4mhz;
    EXPECT_EQ(get(), expect);
    EXPECT_TRUE(f_main->isVisible());

    // A file that is gone or is no file changes nothing.
    put(second);
    EXPECT_FALSE(f_presets->load(prog + QStringLiteral("gone.ini")));
    EXPECT_EQ(f_presets->last_error, QStringLiteral("the file does not exist"));
    QDir().mkpath(prog + QStringLiteral("dir.ini"));
    EXPECT_FALSE(f_presets->load(prog + QStringLiteral("dir.ini")));
    EXPECT_EQ(get(), second);
}

TEST_F(ProgramTest, PresetsTabOffersExistingEntriesAndLoadsThem)
{
    start_program();
    f_config->cb_preset->setChecked(true);
    const QString name2 = prog + QStringLiteral("name2.ini");
    const QString probe = prog + QStringLiteral("probe A.ini");
    const QString gone = prog + QStringLiteral("gone.ini");
    f_main->ev_prf->set_value(100);
    ASSERT_TRUE(f_presets->save(name2));
    f_main->ev_prf->set_value(200);
    ASSERT_TRUE(f_presets->save(probe));
    ASSERT_TRUE(f_presets->save(gone));
    QFile::remove(gone);
    f_presets->strlist[2] = name2;
    f_presets->strlist[5] = probe;
    f_presets->strlist[7] = gone;

    f_main->PC_main->setCurrentWidget(f_main->ts_presets);
    EXPECT_EQ(f_main->rg_presets->Items(), (QStringList{QStringLiteral("default"), QStringLiteral("name2"), QStringLiteral("probe A")}));
    EXPECT_EQ(f_presets->aktnumbers.value(0), -1);
    EXPECT_EQ(f_presets->aktnumbers.value(1), 2);
    EXPECT_EQ(f_presets->aktnumbers.value(2), 5);
    EXPECT_EQ(f_main->rg_presets->height(), 3 * 25 + 20);
    // The deleted file stays in the preset window's list.
    EXPECT_EQ(f_presets->strlist.at(7), gone);

    f_main->ev_prf->set_value(60);
    f_main->rg_presets->set_ItemIndex(1);
    f_main->b_refreshpresetsClick();
    EXPECT_DOUBLE_EQ(f_main->ev_prf->value(), 100);
    EXPECT_EQ(f_main->PC_main->currentWidget(), f_main->ts_presets);
    EXPECT_TRUE(f_main->isVisible());

    // "default" is the program's own settings file.
    f_main->ev_prf->set_value(150);
    f_config->fb_saveClick();
    f_main->ev_prf->set_value(60);
    f_main->rg_presets->set_ItemIndex(0);
    f_main->b_refreshpresetsClick();
    EXPECT_DOUBLE_EQ(f_main->ev_prf->value(), 150);
    EXPECT_EQ(script.count(sonavix::ScriptedUi::Kind::Message), 0);
}

// A preset saved while the Presets tab was hidden, loaded from that tab: the tab stays with
// its page, and the configuration keeps it shown.
TEST_F(ProgramTest, LoadingAPresetNeverHidesThePresetsTab)
{
    start_program();
    f_config->cb_preset->setChecked(false);
    f_config->fb_setClick();
    const QString hidden = prog + QStringLiteral("hidden tab.ini");
    ASSERT_TRUE(f_presets->save(hidden));
    f_config->cb_preset->setChecked(true);
    f_config->fb_setClick();
    f_presets->strlist[1] = hidden;
    f_main->PC_main->setCurrentWidget(f_main->ts_presets);
    f_main->ts_presetsShow();
    f_main->rg_presets->set_ItemIndex(1);
    f_main->b_refreshpresetsClick();
    EXPECT_EQ(script.count(sonavix::ScriptedUi::Kind::Message), 0) << script.last().text.toStdString();
    EXPECT_TRUE(tab_visible(f_main->ts_presets));
    EXPECT_EQ(f_main->PC_main->currentWidget(), f_main->ts_presets);
    EXPECT_TRUE(f_config->cb_preset->isChecked());
}

TEST_F(ProgramTest, PresetListChangesReachTheSettingsFileAtOnce)
{
    start_program();
    f_presets->rg_presets->set_ItemIndex(-1);
    f_presets->b_clearClick();
    EXPECT_EQ(script.last().text, QStringLiteral("Which entry?"));
    f_presets->b_selectClick();
    EXPECT_EQ(script.last().text, QStringLiteral("Which entry?"));

    const QString file = prog + QStringLiteral("entry3.ini");
    ASSERT_TRUE(f_presets->save(file));
    f_presets->rg_presets->set_ItemIndex(3);
    script.answer_open(file);
    f_presets->b_selectClick();
    EXPECT_EQ(script.last().file.title, QStringLiteral("Select preset file"));
    EXPECT_EQ(f_presets->strlist.at(3), file);
    // Inside the program folder: kept relative to it.
    EXPECT_EQ(ini_value(QStringLiteral("f_presets"), QStringLiteral("preset3")), QStringLiteral("entry3.ini"));
    EXPECT_TRUE(f_main->rg_presets->Items().contains(QStringLiteral("entry3")));

    script.answer(sonavix::mb_yes);
    f_presets->b_clearClick();
    EXPECT_EQ(script.last().text, QStringLiteral("Really delete entry3.ini from list?"));
    EXPECT_TRUE(f_presets->strlist.at(3).isEmpty());
    // In the settings file before the window closes, so an end of any kind keeps it.
    EXPECT_EQ(ini_value(QStringLiteral("f_presets"), QStringLiteral("preset3")), QString());
    EXPECT_FALSE(f_main->rg_presets->Items().contains(QStringLiteral("entry3")));

    // "No" keeps the entry.
    f_presets->strlist[4] = file;
    f_presets->show_list();
    f_presets->rg_presets->set_ItemIndex(4);
    script.answer(sonavix::mb_no);
    f_presets->b_clearClick();
    EXPECT_EQ(f_presets->strlist.at(4), file);
}
