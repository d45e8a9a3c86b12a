// The built program on X saving where the disk is full: the print preview's "Save as" says why,
// and the program, its window and its settings are all still there afterwards.
#include "tests/app/program/program_on_x.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

using namespace sonavix_test;

namespace {

// Types text into the window that has the keyboard focus, one key at a time.
void type_text(Display* d, Window w, const QString& text)
{
    for (const QChar c : text) {
        const QByteArray sym = c == u'.' ? QByteArray("period") : QString(c).toLatin1();
        send_key(d, w, sym.constData(), 0);
    }
}

QStringList sections_of(const QString& ini)
{
    QFile f(ini);
    QStringList out;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith('['))
                out << QString::fromLatin1(line.trimmed());
    return out;
}

} // namespace

TEST(ProgramUnderX, PreviewSaveOnAFullDiskKeepsTheProgramAndItsSettings)
{
    if (!have_xvfb())
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    ProgramOnX x;
    // Files of the program may grow to 256 kB: room for its settings, none for a picture of
    // the main window. A file that would grow past it fails as on a full disk.
    x.app.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit l{};
        getrlimit(RLIMIT_FSIZE, &l);
        l.rlim_cur = 256 * 1024;
        setrlimit(RLIMIT_FSIZE, &l);
    });
    ASSERT_NO_FATAL_FAILURE(x.start("1366x768x24", "[f_main]\r\nleft=0\r\ntop=0\r\nwidth=1300\r\nheight=720\r\n"));
    const QString ini = x.prog + QStringLiteral("/sonavix.ini");
    std::optional<UiWindow> main = x.await_control(QStringLiteral("sonavix: A-mode"), QStringLiteral("plot"), QStringLiteral("Ascan"));
    ASSERT_TRUE(main);

    // Print (Alt+P) shows the preview of the main window.
    send_key(x.d, main->id, "p", Mod1Mask);
    std::optional<UiWindow> preview = x.await_control(QStringLiteral("Preview"), QStringLiteral("button"), QStringLiteral("Save as"));
    ASSERT_TRUE(preview);

    // "Save as": a bitmap file in the program folder, where the dialog starts.
    ASSERT_TRUE(x.press(*preview, QStringLiteral("Save as")));
    UiMap m;
    ASSERT_TRUE(x.await(m, [](const UiMap& now) {
        for (const UiWindow& w : now.windows)
            if (w.find(QStringLiteral("button"), QStringLiteral("Save")))
                return true;
        return false;
    }, 20000)) << m.describe();
    const UiWindow* dialog = nullptr;
    for (const UiWindow& w : m.windows)
        if (w.find(QStringLiteral("button"), QStringLiteral("Save")))
            dialog = &w;
    ASSERT_TRUE(dialog);
    type_text(x.d, dialog->id, QStringLiteral("shot.bmp"));
    send_key(x.d, dialog->id, "Return", 0);

    // The failure names the file and the reason; OK leaves the preview up.
    const QString shot = x.prog + QStringLiteral("/shot.bmp");
    std::optional<UiWindow> failed = x.await_message(QStringLiteral("Error saving"), 20000);
    ASSERT_TRUE(failed);
    const QString said = failed->showing(QStringLiteral("Error saving"))->text;
    EXPECT_TRUE(said.contains(shot)) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("File too large"))) << said.toStdString();
    ASSERT_TRUE(x.press(*failed, QStringLiteral("OK")));
    preview = x.await_control(QStringLiteral("Preview"), QStringLiteral("button"), QStringLiteral("Save as"));
    ASSERT_TRUE(preview);
    EXPECT_EQ(x.app.state(), QProcess::Running);
    EXPECT_FALSE(x.look().showing(QStringLiteral("Error saving")));
    EXPECT_FALSE(QFileInfo::exists(shot));

    // Close: the main window comes back, and ends as the user closes it, with its settings whole.
    ASSERT_TRUE(x.press(*preview, QStringLiteral("Close")));
    main = x.await_control(QStringLiteral("sonavix: A-mode"), QStringLiteral("plot"), QStringLiteral("Ascan"));
    ASSERT_TRUE(main);
    x.close_and_end(main->id);
    // Every window wrote its section at the end (a program ended early keeps only the preview's).
    const QStringList sections = sections_of(ini);
    EXPECT_GE(sections.size(), 15) << sections.join(u' ').toStdString();
    for (const char* s : {"[f_main]", "[f_params]", "[f_Preview]"})
        EXPECT_TRUE(sections.contains(QLatin1String(s))) << s << " missing: " << sections.join(u' ').toStdString();
}
