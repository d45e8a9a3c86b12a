// The program's own files where they cannot go: a full disk, a folder that takes no file, a
// folder that is gone, each over an older file where one can be. Every writer says which file
// and why in one message, leaves no partial or temporary file, keeps an older file's bytes,
// and the program goes on.
#include "tests/app/program/program_fixture.h"

#include "app/bmode/uf_bmode.h"
#include "app/diagrams/ufr_2dia.h"
#include "foundation/tools/bk_fileseam.h"
#include "platform/plot/plot_widget.h"
#include "platform/plot/scope.h"
#include "platform/plot/waterfall.h"
#include "tests/file_size_limit.h"

#include <ostream>

using sonavix::ScriptedUi;

namespace {

enum class Fault { full_disk, full_disk_over_old, read_only_over_old, missing_folder };

struct Writer {
    const char* name;
    const char* file;                                   // in the folder under test
    std::function<void(const QString& file)> save;      // as the user saves it
    std::function<QString(const QString& file)> begins; // what the message begins with
};

QByteArray read_bytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write_bytes(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

const char* fault_name(Fault f)
{
    switch (f) {
    case Fault::full_disk: return "full disk";
    case Fault::full_disk_over_old: return "full disk, older file";
    case Fault::read_only_over_old: return "read-only folder, older file";
    case Fault::missing_folder: return "missing folder";
    }
    return "";
}

const char* reason_of(Fault f)
{
    switch (f) {
    case Fault::full_disk:
    case Fault::full_disk_over_old: return "File too large";
    case Fault::read_only_over_old: return "Permission denied";
    case Fault::missing_folder: return "No such file or directory";
    }
    return "";
}

class OwnFiles : public ProgramTest {
protected:
    void TearDown() override
    {
        sonavix::set_picture_file_chooser({});
        write_denied_hook() = nullptr;
        TBmeminifile::take_settings_not_saved(); // what the test's own limits made fail
        ProgramTest::TearDown();
    }
    // A measurement on every A-scan diagram, so that there are data to save.
    void measure_a_little()
    {
        press_measure();
        for (int i = 0; i < 20; ++i)
            tick(20000);
        f_main->bsw_measure->set_Down(false);
        f_main->bsw_measureClick();
    }
};

TEST_F(OwnFiles, EveryWriterSaysWhyAndKeepsTheOlderFile)
{
    start_program();
    measure_a_little();
    Tfr_dia* dia = f_ascan->fr_dia1;
    const std::vector<Writer> writers = {
        {"diagram picture", "picture.png",
         [&](const QString& file) {
             sonavix::set_picture_file_chooser([file](QWidget*, const QString&) { return file; });
             dia->m_savepictureClick();
         },
         [](const QString& file) { return QStringLiteral("picture not saved to ") + file + QStringLiteral(": "); }},
        {"diagram data", "data.dat",
         [&](const QString& file) {
             script.answer_save(file);
             dia->m_savedataClick();
         },
         [](const QString& file) { return QStringLiteral("Error saving datat to: ") + file + QStringLiteral(": "); }},
        {"image data", "image.dat",
         [&](const QString& file) {
             script.answer_save(file);
             f_bmode->fr_2dia->m_save2asciiClick();
         },
         [](const QString& file) { return QStringLiteral("Error saving datat to: ") + file + QStringLiteral(": "); }},
        {"diagram settings", "dia.diaxml",
         [&](const QString& file) {
             script.answer_save(file);
             dia->savediagramsettings1Click();
         },
         [](const QString& file) { return QStringLiteral("diagram settings not saved to ") + file + QStringLiteral(": "); }},
    };
    // The B-mode image gets some lines to export.
    for (int i = 0; i < 40; ++i)
        f_bmode->fr_2dia->wscope->AddLine(std::vector<float>(200, float(i)));

    const Fault faults[] = {Fault::full_disk, Fault::full_disk_over_old, Fault::read_only_over_old, Fault::missing_folder};
    const QByteArray old = "older bytes of the user's";
    for (const Writer& w : writers) {
        for (const Fault fault : faults) {
            SCOPED_TRACE(std::string(w.name) + ", " + fault_name(fault));
            const QString folder = tmp.path() + QStringLiteral("/out/") + QString::fromLatin1(w.name).replace(u' ', u'_') +
                                   QStringLiteral("_") + QString::number(int(fault));
            const QString target = (fault == Fault::missing_folder ? folder + QStringLiteral("/gone") : folder) +
                                   QStringLiteral("/") + QString::fromLatin1(w.file);
            ASSERT_TRUE(QDir().mkpath(folder));
            const bool with_old = fault == Fault::full_disk_over_old || fault == Fault::read_only_over_old;
            if (with_old) {
                QFile f(target);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(old);
            }
            script.clear();
            {
                sonavix_test::FileSizeLimit limit;
                if (fault == Fault::full_disk || fault == Fault::full_disk_over_old)
                    limit.set(4096);
                if (fault == Fault::read_only_over_old)
                    write_denied_hook() = [folder](const QString& p) { return p.startsWith(folder + u'/'); };
                w.save(target);
                write_denied_hook() = nullptr;
            }
            QStringList errors;
            for (const ScriptedUi::Asked& a : script.asked())
                if (a.kind == ScriptedUi::Kind::Message)
                    errors << a.text;
            ASSERT_EQ(errors.size(), 1) << errors.join(u'|').toStdString();
            EXPECT_EQ(errors[0].toStdString(), (w.begins(target) + QString::fromLatin1(reason_of(fault))).toStdString());
            EXPECT_EQ(script.last().msg_kind, sonavix::MsgKind::Error);
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                      with_old ? QStringList{QString::fromLatin1(w.file)} : QStringList{});
            if (with_old) {
                EXPECT_EQ(read_bytes(target), old);
            }
            EXPECT_TRUE(f_main->isVisible());
        }
        // With room again the same writer saves.
        const QString good = tmp.path() + QStringLiteral("/out/good_") + QString::fromLatin1(w.file);
        script.clear();
        w.save(good);
        EXPECT_GT(QFileInfo(good).size(), 4096) << w.name;
    }
}

// "Settings of all diagrams": saving where the files cannot go says so in a box of its own (the
// message window is closed right after), and loading damaged files names each of them.
TEST_F(OwnFiles, SettingsOfAllDiagramsSayWhatWasNotSavedOrRead)
{
    start_program();
    f_main->bsw_diassaveClick();
    const QString conf = prog + QStringLiteral("conf");
    const QByteArray good_as = read_bytes(conf + QStringLiteral("/diaas.xml"));
    const QByteArray good_bm = read_bytes(conf + QStringLiteral("/diabm.xml"));
    ASSERT_GT(good_as.size(), 4096);
    script.clear();
    {
        sonavix_test::FileSizeLimit limit;
        limit.set(4096);
        f_main->bsw_diassaveClick();
    }
    ASSERT_EQ(script.count(ScriptedUi::Kind::Message), 1);
    const QString said = script.last().text;
    EXPECT_EQ(script.last().msg_kind, sonavix::MsgKind::Error);
    EXPECT_TRUE(said.contains(QStringLiteral("diagram settings not saved to ") + conf + QStringLiteral("/diaas.xml: File too large")))
        << said.toStdString();
    EXPECT_EQ(read_bytes(conf + QStringLiteral("/diaas.xml")), good_as);
    EXPECT_EQ(read_bytes(conf + QStringLiteral("/diabm.xml")), good_bm);
    EXPECT_EQ(QDir(conf).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("diaas.xml"), QStringLiteral("diabm.xml"), QStringLiteral("diact.xml")}));

    // A cut file and a garbage file: both named, the rest still loads.
    write_bytes(conf + QStringLiteral("/diabm.xml"), good_bm.left(good_bm.size() / 2));
    write_bytes(conf + QStringLiteral("/diaas.xml"), "garbage, no XML");
    script.clear();
    f_main->bsw_diasloadClick();
    ASSERT_EQ(script.count(ScriptedUi::Kind::Message), 1);
    const QString loaded = script.last().text;
    EXPECT_TRUE(loaded.contains(conf + QStringLiteral("/diaas.xml not read:"))) << loaded.toStdString();
    EXPECT_TRUE(loaded.contains(conf + QStringLiteral("/diabm.xml not read:"))) << loaded.toStdString();
    EXPECT_FALSE(loaded.contains(QStringLiteral("diact.xml")));
    EXPECT_TRUE(f_main->isVisible());
}

// Closing the program when the disk has filled up: the good settings file stays whole and the
// user is told once that the settings were not saved, and why.
TEST_F(OwnFiles, SettingsOnAFullDiskAtTheCloseStayWhole)
{
    start_program();
    close_program();
    start_program();
    const QString ini = prog + QStringLiteral("sonavix.ini");
    const QByteArray good = read_bytes(ini);
    ASSERT_GT(good.size(), 4096);
    TBmeminifile::take_settings_not_saved();
    {
        sonavix_test::FileSizeLimit limit;
        limit.set(4096);
        close_program();
    }
    EXPECT_EQ(read_bytes(ini), good);
    EXPECT_EQ(TBmeminifile::take_settings_not_saved(), QStringLiteral("settings not saved to ") + ini + QStringLiteral(": File too large"));
    EXPECT_EQ(TBmeminifile::take_settings_not_saved(), QString());
    EXPECT_EQ(QDir(prog).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("sonavix.ini")});
}

} // namespace
