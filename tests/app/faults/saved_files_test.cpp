// Files the user saves by choice, written whole or not at all: for each writer, under a full
// file system, a folder that takes no file and a missing folder, the program says which file
// was not saved and why, leaves no partial or temporary file, keeps an older file of the name
// byte for byte, and its window stays open; without a fault the older file is replaced whole.
#include "app/orvi/orvi_service_rules.h"
#include "app/settings/uf_presets.h"
#include "foundation/tools/bk_fileseam.h"
#include "instrument/raw/orvi_arr.h"
#include "tests/app/program/program_fixture.h"
#include "tests/file_size_limit.h"

#include <QDateTime>

#include <functional>
#include <ostream>

namespace {

enum class Writer { preset, parameters, circle, conversion };
enum class Fault { none, disk_full, read_only, missing_folder };

struct WriterCase {
    const char* name;
    Writer writer;
    const char* what; // the message's "<what> not saved to"
};

std::ostream& operator<<(std::ostream& o, const WriterCase& c) { return o << c.name; }

QByteArray bytes_of(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

class SavedFiles : public ProgramTest, public ::testing::WithParamInterface<WriterCase> {
protected:
    void TearDown() override
    {
        limit.lift();
        write_denied_hook() = nullptr;
        orvi_service::set_circle_now_source({});
        if (!cwd.isEmpty())
            QDir::setCurrent(cwd);
        ProgramTest::TearDown();
    }

    // Saves through the window as the user does; target is the file the save must produce.
    void save(const QString& target)
    {
        switch (GetParam().writer) {
        case Writer::preset:
            script.answer_save(target);
            f_presets->fb_savepresetClick();
            break;
        case Writer::parameters:
            script.answer_save(target);
            f_main->bsw_parasaveClick();
            break;
        case Writer::circle:
            // Named by the time, in the working folder.
            QDir::setCurrent(QFileInfo(target).absolutePath());
            f_orvi->b_savecircleClick(nullptr);
            break;
        case Writer::conversion:
            script.answer_open(source);
            f_orvi->b_convert2asciiClick(nullptr);
            break;
        }
    }

    // The file a save in folder produces.
    QString target_in(const QString& folder) const
    {
        switch (GetParam().writer) {
        case Writer::preset: return folder + QStringLiteral("probe.ini");
        case Writer::parameters: return folder + QStringLiteral("probe.para");
        case Writer::circle: return folder + orvi_service::circle_file_name(circle_time);
        case Writer::conversion: return source + QStringLiteral(".txt");
        }
        return {};
    }

    // Every message of the save: boxes and the message window.
    QString said() const
    {
        QStringList m;
        for (const auto& a : script.asked())
            m << a.text;
        for (const Trace& t : trace)
            if (t.what == "show")
                m << QString::fromStdString(t.text);
        return m.join(u'\n');
    }

    sonavix_test::FileSizeLimit limit;
    QString cwd;
    QString source; // the raw file a conversion reads
    const QDateTime circle_time{QDate(2026, 12, 15), QTime(8, 0, 0)};
};

TEST_P(SavedFiles, WholeOrNotAtAllAndSaysWhy)
{
    const WriterCase& c = GetParam();
    start_program();
    cwd = QDir::currentPath();
    orvi_service::set_circle_now_source([t = circle_time] { return t; });
    const QString folder = prog + QStringLiteral("results/");
    QDir().mkpath(folder);
    if (c.writer == Writer::conversion) {
        source = folder + QStringLiteral("rec.barr");
        ASSERT_TRUE(QFile::copy(o_orvi->Tarr->simdat, source)) << o_orvi->Tarr->simdat.toStdString();
    }
    if (c.writer == Writer::circle) {
        // A ring of rows to dump.
        press_measure();
        for (int i = 0; i < 5; ++i)
            tick(20000);
        f_main->bsw_measure->set_Down(false);
        f_main->bsw_measureClick();
    }
    const QByteArray older = "older file, kept\r\n";
    for (Fault fault : {Fault::disk_full, Fault::read_only, Fault::missing_folder, Fault::none}) {
        // A conversion's and a circle file's folder is there by their nature.
        if (fault == Fault::missing_folder && (c.writer == Writer::conversion || c.writer == Writer::circle))
            continue;
        SCOPED_TRACE(int(fault));
        const QString where = fault == Fault::missing_folder ? prog + QStringLiteral("gone/") : folder;
        const QString target = target_in(where);
        if (fault != Fault::missing_folder) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(older);
        }
        script.clear();
        trace.clear();
        const char* reason = "";
        switch (fault) {
        case Fault::disk_full:
            limit.set(200);
            reason = "File too large";
            break;
        case Fault::read_only:
            write_denied_hook() = [folder](const QString& p) { return p.startsWith(folder); };
            reason = "Permission denied";
            break;
        case Fault::missing_folder: reason = "No such file or directory"; break;
        case Fault::none: break;
        }
        save(target);
        limit.lift();
        write_denied_hook() = nullptr;
        QApplication::processEvents();
        const QString text = said();
        if (fault == Fault::none) {
            EXPECT_FALSE(text.contains(QStringLiteral("not saved"))) << text.toStdString();
            EXPECT_NE(bytes_of(target), older);
            EXPECT_GT(bytes_of(target).size(), 200);
        } else {
            const QString expect = QString::fromLatin1(c.what) + QStringLiteral(" not saved to ") + target + QStringLiteral(": ") +
                                   QString::fromLatin1(reason);
            EXPECT_EQ(text.count(expect), 1) << text.toStdString();
            // A failure is acknowledged in a box with OK, never left in the message window.
            ASSERT_FALSE(script.asked().empty());
            EXPECT_TRUE(script.asked().back().text.contains(expect)) << text.toStdString();
            EXPECT_EQ(bytes_of(target), fault == Fault::missing_folder ? QByteArray("<none>") : older);
        }
        // Nothing beside it: no temporary file, no part of the new one.
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QFileInfo(target).fileName());
        left.removeAll(QFileInfo(source).fileName());
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(prog + QStringLiteral("gone")));
        // The program goes on, its windows open.
        EXPECT_TRUE(f_main->isVisible());
        if (c.writer == Writer::preset) {
            EXPECT_TRUE(f_presets->isVisible());
        }
        if (c.writer == Writer::circle) {
            EXPECT_TRUE(f_orvi->b_savecircle->isEnabled());
        }
        if (c.writer == Writer::conversion) {
            EXPECT_TRUE(f_orvi->b_convert2ascii->isEnabled());
        }
    }
}

const WriterCase writers[] = {
    {"Preset", Writer::preset, "preset"},
    {"Parameters", Writer::parameters, "parameters"},
    {"CircleFile", Writer::circle, "circle file"},
    {"Conversion", Writer::conversion, "ASCII file"},
};

INSTANTIATE_TEST_SUITE_P(Writers, SavedFiles, ::testing::ValuesIn(writers),
                         [](const ::testing::TestParamInfo<WriterCase>& i) { return std::string(i.param.name); });

} // namespace
