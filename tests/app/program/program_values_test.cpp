// Every value shown and saved is the one in use: the gain and output in the Info column and in
// the files, the FFT range over the current depth axis, and numbers as their fields show them.
#include "tests/app/program/program_fixture.h"

#include "foundation/controls/k_valuewins_sv.h"
#include "platform/plot/scope.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

QStringList file_lines(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
}

// The largest value of the FFT window's spectrum.
float spectrum_peak()
{
    float peak = 0;
    const int n = std::min<int>(f_fft->fanz2, static_cast<int>(f_fft->yrein.size()));
    for (int i = 1; i < n; ++i)
        peak = std::max(peak, f_fft->yrein[static_cast<std::size_t>(i)]);
    return peak;
}

void type_into(Tev* e, const char* text)
{
    e->edit->selectAll();
    e->edit->clear();
    QTest::keyClicks(e->edit, text);
    QTest::keyClick(e->edit, Qt::Key_Return);
}

} // namespace

// The front switches or the program set the gain: the Info column, a diagram's "save data" and a
// parameter file name the one that set it.
TEST_F(ProgramTest, TheGainShownAndSavedIsTheGainInUse)
{
    start_program();
    press_measure();
    tick(20000);
    struct Case {
        int schalter;
        double gain, output;
    };
    for (const Case c : {Case{1, 0, 0}, Case{0, 150, 60}, Case{1, 0, 0}}) {
        SCOPED_TRACE(c.schalter == 1 ? "front switches" : "PC");
        f_orvi->rg_Schalter->set_ItemIndex(c.schalter);
        if (c.schalter == 0) {
            f_orvi->ev_gain->set_value(c.gain);
            f_orvi->ev_trans->set_value(c.output);
        }
        tick(200000);
        tick(200000);
        ASSERT_EQ(aparaset.syncpara.schalterset, c.schalter);
        QString gain, output;
        if (c.schalter == 1) {
            gain = f_orvi->rg_gain->Items().value(lab->orvi.gain_switch) + QStringLiteral(" dB");
            const int out = f_orvi->rg_output->ItemIndex();
            output = f_orvi->rg_output->Items().value(out) + (out == 0 ? QString() : QStringLiteral(" dB"));
        } else {
            EXPECT_EQ(aparaset.syncpara.gain, 255 - 150);
            gain = QStringLiteral("PC 150");
            output = QStringLiteral("PC 60");
        }
        EXPECT_EQ(f_main->sv_gain->l1_text(), gain);
        EXPECT_EQ(f_main->sv_output->l1_text(), output);

        const QString data = tmp.path() + QStringLiteral("/ascan.dat");
        ASSERT_TRUE(f_ascan->fr_dia1->save_diadata(data));
        const QStringList lines = file_lines(data);
        EXPECT_TRUE(lines.contains(QStringLiteral("gain=") + gain)) << lines.mid(0, 12).join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("output=") + output));

        const QString para = tmp.path() + QStringLiteral("/p.para");
        ASSERT_EQ(f_def->save_params(para), 0);
        TBmeminifile ini(para);
        EXPECT_EQ(ini.ReadString(QStringLiteral("front_panel"), QStringLiteral("gain"), QString()), gain);
        EXPECT_EQ(ini.ReadString(QStringLiteral("front_panel"), QStringLiteral("output"), QString()), output);
    }
}

// The FFT range is where its cursors are on the current depth axis: after a change of the range,
// the sample rate or the data number the spectrum, its sample span and its read-out name the
// same window, with the "FFT range" box shown or not. The cursors lie at 20 and 60 µs; the plate's
// front echo comes at 40.5 µs, before it there is only water.
TEST_F(ProgramTest, TheSpectrumIsTakenWhereTheRangeCursorsAre)
{
    struct Setting {
        double begin, end;
        int rate; // item of "sample rate": 0 100 MHz, 1 50 MHz
    };
    struct Case {
        const char* what;
        Setting before;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"End", {0, 30, 1}, [] { f_main->ev_endms->set_value(50); }},
        {"Begin/End",
         {0, 30, 1},
         [] {
             f_main->ev_endms->set_value(65);
             f_main->ev_beginms->set_value(35);
         }},
        {"sample rate", {0, 50, 1}, [] { f_main->rg_samplerate->set_ItemIndex(0); }},
        {"data number", {0, 30, 1}, [] { f_orvi->ev_danz->set_value(2500); }},
    };
    start_program();
    f_ascan->cb_dia3->setChecked(true);
    press_measure();
    tick(20000);
    Tfr_diaf* fr = f_ascan->fr_dia1;
    auto settle = [this] {
        for (int i = 0; i < 4; ++i)
            tick(200000);
    };
    auto set = [&](const Setting& s) {
        f_main->rg_samplerate->set_ItemIndex(s.rate);
        f_main->ev_beginms->set_value(s.begin);
        f_main->ev_endms->set_value(s.end);
        fr->Scope->Cursors()->Items(2)->setX(20);
        fr->Scope->Cursors()->Items(3)->setX(60);
        fr->show_fcursor();
        settle();
    };
    // Water only: the spectrum of the noise.
    set({0, 30, 1});
    const float noise = spectrum_peak();
    ASSERT_GT(noise, 0);

    for (bool shown : {false, true}) {
        fr->cb_fftcursor->setChecked(shown);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (shown ? ", FFT range shown" : ", FFT range hidden"));
            set(c.before);
            c.change();
            settle();
            ASSERT_FALSE(ascan_x.empty());
            const double from = std::max(20.0, f_main->ev_beginms->value());
            const double to = std::min(60.0, f_main->ev_endms->value());
            ASSERT_GE(fft_from, 0);
            ASSERT_LT(fft_to, static_cast<int>(ascan_x.size()));
            EXPECT_NEAR(ascan_x[static_cast<std::size_t>(fft_from)], from, dx_mys);
            EXPECT_NEAR(ascan_x[static_cast<std::size_t>(fft_to)], to, dx_mys);
            EXPECT_EQ(fft_range_text->l0_text(),
                      QString::number(from, 'f', 1) + QStringLiteral(" -> ") + QString::number(to, 'f', 1) + QStringLiteral(" \u00b5s"));
            // The front echo lies in the window: the spectrum is the echo's (about ten times the
            // water's peak), not the water's.
            EXPECT_GT(spectrum_peak(), 4 * noise);
        }
    }
}

// A typed number is used as its field shows it: "Averaging" and the control window's "average"
// take the count they show, the control window's delay the whole microseconds the unit takes.
TEST_F(ProgramTest, NumbersAreUsedAsTheyAreShown)
{
    start_program();
    press_measure();
    tick(20000);
    ASSERT_GE(f_orvi->ev_spl->value(), 7);
    struct Case {
        const char* typed;
        const char* shown;
        int count;
    };
    for (Tev* field : {f_main->ev_average, f_orvi->ev_average}) {
        for (const Case c : {Case{"4.5", "5", 5}, Case{"2.5", "3", 3}, Case{"6.5", "7", 7}}) {
            SCOPED_TRACE(field == f_main->ev_average ? "Averaging" : "average");
            type_into(field, c.typed);
            EXPECT_EQ(field->edit->text(), c.shown);
            EXPECT_EQ(o_orvi->Tarr->average_anz, c.count);
            EXPECT_EQ(f_main->ev_average->edit->text(), c.shown);
            EXPECT_EQ(f_orvi->ev_average->edit->text(), c.shown);
            EXPECT_EQ(f_main->sv_average->l1_text(), QString::fromLatin1(c.shown) + QStringLiteral(" x"));
        }
    }
    type_into(f_orvi->ev_delay, "3.5");
    EXPECT_EQ(f_orvi->ev_delay->edit->text(), "4");
    EXPECT_EQ(aparaset.syncpara.trig_delay, 4);
    EXPECT_DOUBLE_EQ(f_main->ev_beginms->value(), 4);
}
