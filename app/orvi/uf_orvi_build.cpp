// Tf_orvi: building the controls with their captions, items, ranges and defaults.
#include "app/orvi/uf_orvi.h"

#include "app/diagrams/ufr_dia.h"
#include "app/main/app_build.h"
#include "foundation/widgets/k_fbutton.h"

#include <QPlainTextEdit>
#include <QScrollArea>

using namespace sonavix::vcl;
using appbuild::add;
using appbuild::button;
using appbuild::check;
using appbuild::choice;
using appbuild::display;
using appbuild::label;
using appbuild::number;
using appbuild::row;

namespace {

// Width of one column in pixels. The scroll area, its content panel and both columns are derived
// from it, so they change together.
constexpr int column_width = 330;
const QString mu = QString::fromUtf8("\xc2\xb5");

// A captioned panel that does not fold (a group inside a folding panel).
Tcollapse* group(QWidget* parent, const char* name, const QString& caption, int height)
{
    auto* p = appbuild::panel(parent, name, caption, height);
    p->set_Collapsedenabled(false);
    return p;
}

// Makes one row of the "data" group. The rows start 22 high; build_pc measures from the actual
// height when one of them has to grow.
Tsv* stats(QWidget* parent, const char* name, const QString& caption)
{
    auto* s = add<Tsv>(parent, name, alTop, 22);
    s->set_l0_text(caption);
    s->set_proz(34);
    return s;
}

} // namespace

// Creates the scrolling control area at the left with its two columns. The other builders hang
// their panels into p_col1 and p_col2, so this has to run before them.
void Tf_orvi::build_columns()
{
    // Two columns of 330 plus 22 pixels give 682; the extra leaves room for the vertical scroll
    // bar.
    sb_controls = add<QScrollArea>(client(), "sb_controls", alLeft, 2 * column_width + 22);
    // The content panel must keep the height fit_controls gives it. With this on, the scroll area
    // would size the panel itself.
    sb_controls->setWidgetResizable(false);
    sb_controls->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent; setWidget below hands it to the scroll area, which then owns and
    // deletes it.
    p_controls = new sonavix::TFlatPanel;
    p_controls->setObjectName(QStringLiteral("p_controls"));
    p_controls->set_BevelOuter(bvNone);
    // The height of 800 is provisional: fit_controls replaces it at the end of the constructor.
    p_controls->resize(2 * column_width, 800);
    sb_controls->setWidget(p_controls);
    p_col1 = add<sonavix::TFlatPanel>(p_controls, "p_col1", alLeft, column_width);
    p_col2 = add<sonavix::TFlatPanel>(p_controls, "p_col2", alLeft, column_width);
    for (auto* c : {p_col1, p_col2}) {
        c->set_BevelOuter(bvNone);
        c->set_ParentColor(true);
    }
}

// Builds the block above the folding panels. Its height is fixed at 258, and l_adcinfo takes
// whatever the rows above it leave over.
void Tf_orvi::build_top()
{
    p_top = add<sonavix::TFlatPanel>(p_col1, "p_top", alTop, 258);
    p_top->set_BevelOuter(bvNone);
    p_top->set_ParentColor(true);
    auto* r1 = row(p_top, "p_buttons", 28);
    b_close = button(r1, "b_close", QStringLiteral("close"), alLeft, 50);
    bsw_usb = appbuild::toggle(r1, "bsw_usb", QStringLiteral("USB open"), alLeft, 70);
    b_mcreset = button(r1, "b_mcreset", QStringLiteral("MC reset"), alLeft, 65);
    fb_mcinfo = add<Tfbutton>(r1, "fb_mcinfo", alLeft, 60);
    fb_mcinfo->set_Caption(QStringLiteral("MC info"));
    // Given width 0 because alClient fills the rest of the row: the four buttons before it take 50
    // + 70 + 65 + 60 = 245 of the 330 pixels, leaving about 85.
    bp_measure = add<Tbp>(r1, "bp_measure", alClient, 0);
    bp_measure->set_Caption(QStringLiteral("measure"));
    // The button's state is not taken from the stored settings, so a session does not begin with
    // the measure button already down.
    bp_measure->freg_read = m_anaus::aus;

    auto* r2 = row(p_top, "p_typ", 44);
    // The position is the mode: 0 simul, 1 sync, 2 async. The window starts with sync.
    rg_typ = choice(r2, "rg_typ", QStringLiteral("typ"),
                    {QStringLiteral("simul"), QStringLiteral("sync "), QStringLiteral("async")}, 1, alLeft, 180, 3);
    // Position 0 lets the program set gain, output and trigger, position 1 the unit's front
    // switches. It starts at 1, and as its stored state is not read back, each session begins that
    // way.
    rg_Schalter = choice(r2, "rg_Schalter", QStringLiteral("Schalter"), {QStringLiteral("PC"), QStringLiteral("Schalter")},
                         1, alClient, 0, 2);
    rg_Schalter->freg_read = m_anaus::aus;
    rg_syncrefresh = choice(p_top, "rg_syncrefresh", QStringLiteral("SYNC-refresh  (sk,ss,triggerset) "),
                            {QStringLiteral("aus"), QStringLiteral("an")}, 1, alTop, 40, 2);
    cb_double = check(p_top, "cb_double", QStringLiteral("async double shot"), false);
    // Shows a state and is not for choosing, hence locked. With -1 no item is marked at first.
    rg_MCstatus = choice(p_top, "rg_MCstatus", QStringLiteral("MCstatus"),
                         {QStringLiteral("none"), QStringLiteral("loop"), QStringLiteral("sync"), QStringLiteral("async")},
                         -1, alTop, 40, 4);
    rg_MCstatus->setEnabled(false);
    l_adcinfo = label(p_top, "l_adcinfo", QString(), alClient, 0);
    l_adcinfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// Builds the acquisition values, the filter and driver settings and the corrected-reading panel,
// all in the left column. The limits given here bound what the fields pass on to their handlers.
void Tf_orvi::build_params()
{
    cp_params1 = appbuild::panel(p_col1, "cp_params1", QStringLiteral("params1"), 300);
    // Position 3, 10 MHz, is the default. Together with the default of 500 samples below this
    // covers 50 us; at 100 MHz the same 500 samples would cover 5 us.
    rg_samplerate = choice(cp_params1, "rg_samplerate", QStringLiteral("sample rate  in MHz"),
                           {QStringLiteral("100"), QStringLiteral("50"), QStringLiteral("25"), QStringLiteral("10")}, 3,
                           alTop, 40, 4);
    ev_danz = number(cp_params1, "ev_danz", QStringLiteral("data number"), 32, 1600000, 0, 100, 500);
    // The unit takes the delay in whole microseconds: the field shows what it takes.
    ev_delay = number(cp_params1, "ev_delay", "delay [" + mu + "s]", -1, 500, 0, 1, 0);
    ev_prt = number(cp_params1, "ev_prt", "PRT [" + mu + "s]", 100, 60000, 0, 100, 10000);
    ev_prfsoll = number(cp_params1, "ev_prfsoll", QStringLiteral("PRF soll [Hz]"), 10, 60000, 0, 100, 10000);
    // Displays the resulting rate. Its default fits that of ev_prt: a period of 10000 us is
    // 1000000 / 10000 = 100 Hz.
    ev_prf = number(cp_params1, "ev_prf", QStringLiteral("PRF [Hz] ist"), 0, 10000000, 2, 1, 100);
    ev_prf->setEnabled(false);
    ev_average = number(cp_params1, "ev_average", QStringLiteral("average"), 1, 100, 0, 1, 1);
    ev_spldauer = number(cp_params1, "ev_spldauer", QStringLiteral("spl-dauer[sec]"), 1, 100, 4, 1, 1);
    // Locked against typing, yet its valuechanged is wired to a handler. init also takes this
    // number as the point limit of fr_dia2 and fr_dia3, so it decides how many rows their curves
    // can show.
    ev_spl = number(cp_params1, "ev_spl", QStringLiteral("spl"), 10, 100000, 0, 1, 10);
    ev_spl->setEnabled(false);
    // The minimum of 1 keeps zero out of any period worked out from this rate.
    ev_timer = number(cp_params1, "ev_timer", QStringLiteral("draw freq [Hz]"), 1, 1000, 0, 1, 10);

    cp_params2 = appbuild::panel(p_col1, "cp_params2", QStringLiteral("params2"), 300);
    // Both filter values span 0 to 255, the range of one unsigned byte.
    ev_Filter1 = number(cp_params2, "ev_Filter1", QStringLiteral("Filter1"), 0, 255, 0, 1, 20);
    ev_Filter2 = number(cp_params2, "ev_Filter2", QStringLiteral("Filter2"), 0, 255, 0, 1, 20);
    // The position reads as two bits, 1 for channel 1 and 2 for channel 2: position 3 = 1 + 2
    // means both on, 0 both off. Reordering the items would break this.
    rg_adcset = choice(cp_params2, "rg_adcset", QStringLiteral("ADC (EKGs)"),
                       {QStringLiteral("beide aus"), QStringLiteral("Kanal 1 an "), QStringLiteral("Kanal 2 an"),
                        QStringLiteral("beide an")},
                       0, alTop, 60, 2);
    cb_invert = check(cp_params2, "cb_invert", QStringLiteral("data inverted"), false);
    ev_paratout = number(cp_params2, "ev_paratout", QStringLiteral("para tout"), 1, 500, 0, 1, 200);
    // Both latencies have the same limits as the clamp in ev_latenz_changed, because the driver
    // stores each in one byte.
    ev_latenz_fast = number(cp_params2, "ev_latenz_fast", QStringLiteral("latency fast [ms]"), 0, 255, 0, 1, 2);
    ev_latenz_slow = number(cp_params2, "ev_latenz_slow", QStringLiteral("latency slow [ms]"), 0, 255, 0, 1, 2);
    // Builds a caption of fixed width with a text field filling the rest of the row, and returns
    // the field so that the caller can keep it. The texts are read as Latin-1, so UTF-8 characters
    // beyond ASCII would come out wrong.
    auto ini = [this](const char* row_name, const char* name, const char* caption, const char* text) {
        auto* r = row(cp_params2, row_name, 24);
        label(r, "", QString::fromLatin1(caption), alLeft, 120);
        auto* e = add<Ted>(r, name, alClient, 0);
        e->setText(QString::fromLatin1(text));
        return e;
    };
    e_usbini1 = ini("p_usbini1", "e_usbini1", "inistring 1", "ORVIA");
    e_usbini2 = ini("p_usbini2", "e_usbini2", "inistring 2", "ORVIB");

    cp_readcorrected = appbuild::panel(p_col1, "cp_readcorrected", QStringLiteral("data read corrected"), 100);
    // FormCreate switches this on again after init, so a stored "off" does not survive the start
    // of the window.
    cb_correctreading = check(cp_readcorrected, "cb_correctreading", QStringLiteral("correct reading"), true);
    b_readonemore = button(cp_readcorrected, "b_readonemore", QStringLiteral("read one set  more"), alTop, 26);
    cb_bufleer = check(cp_readcorrected, "cb_bufleer", QStringLiteral("leere buffer"), true);
}

// Builds the front-panel values and the file options at the top of the right column. Positions in
// the lists carry meaning, so items must not be reordered or inserted without adapting the code
// that reads them.
void Tf_orvi::build_knobs_files()
{
    cp_knobs = appbuild::panel(p_col2, "cp_knobs", QStringLiteral("knobs"), 496);
    // Position 1, extern, is what the handler in connect_handlers tests to set the main window's
    // trigger status.
    rg_trigger = choice(cp_knobs, "rg_trigger", QStringLiteral("Trigger"), {QStringLiteral("intern"), QStringLiteral("extern")},
                        0, alTop, 40, 2);
    // The first four positions follow 2 * (T - 1) + (R - 1): T2 - R1 is 2 * 1 + 0 = 2. TEST at
    // position 4 stands outside this rule.
    rg_rt = choice(cp_knobs, "rg_rt", QStringLiteral("Transmitter/ Receiver"),
                   {QStringLiteral("T1 - R1"), QStringLiteral("T1 - R2"), QStringLiteral("T2 - R1"),
                    QStringLiteral("T2 - R2"), QStringLiteral("TEST")},
                   0, alTop, 60, 3);
    rg_rt->setEnabled(false);
    // From position 1 on, the level is five times the position, so position 4 is 20 dB. Position 0
    // means off and not 0 dB.
    rg_output = choice(cp_knobs, "rg_output", QStringLiteral("OUTPUT in dB"),
                       {QStringLiteral("OFF"), QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15"),
                        QStringLiteral("20"), QStringLiteral("25"), QStringLiteral("30")},
                       0, alTop, 60, 4);
    // Locked from the start, like rg_gain, which agrees with rg_Schalter's default: the front
    // switches set both values then.
    rg_output->setEnabled(false);
    // Here the rule of five dB per position holds from the start: position 0 is 0 dB, position 7
    // is 35 dB.
    rg_gain = choice(cp_knobs, "rg_gain", QStringLiteral("gain in dB"),
                     {QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15"),
                      QStringLiteral("20"), QStringLiteral("25"), QStringLiteral("30"), QStringLiteral("35")},
                     0, alTop, 60, 4);
    rg_gain->setEnabled(false);
    ev_trans = number(cp_knobs, "ev_trans", QStringLiteral("transmitter"), 0, 255, 0, 1, 35);
    ev_gain = number(cp_knobs, "ev_gain", QStringLiteral("gain"), 0, 255, 0, 1, 50);
    // "Kurzer" goes first so that the labels 1 to 9 sit at the position of the same number;
    // "offen" follows at 10. That makes eleven items.
    QStringList sk{QStringLiteral("Kurzer")};
    for (int i = 1; i <= 9; ++i)
        sk << QString::number(i);
    sk << QStringLiteral("offen");
    // With -1 neither probe has an item marked at first. Both choices are locked below, so the
    // user cannot pick one.
    rg_sk1 = choice(cp_knobs, "rg_sk1", QStringLiteral("SK PROBE 1"), sk, -1, alTop, 76, 4);
    rg_sk2 = choice(cp_knobs, "rg_sk2", QStringLiteral("SK  PROBE 2  "), sk, -1, alTop, 76, 4);
    rg_sk1->setEnabled(false);
    rg_sk2->setEnabled(false);
    sv_ss = add<Tsv>(cp_knobs, "sv_ss", alTop, 54);
    sv_ss->set_l0_text(QStringLiteral("Sende- Spannung"));
    sv_ss->set_nebeneinander(false); // a value line each for digits and volts
    sv_ss->set_proz(34);
    // Holds a reading and not a setting, so it is kept out of what is stored.
    appbuild::not_stored(sv_ss);

    cp_files = appbuild::panel(p_col2, "cp_files", QStringLiteral("files"), 90);
    cb_rawsave = check(cp_files, "cb_rawsave", QStringLiteral("rawsave (NICHT f\u00fcr CT +SF !!!)"), false);
    // The program starts outside expert mode, where raw saving has no button: a recording
    // starts only when the user switches it on, never from the last session's settings.
    cb_rawsave->freg_read = m_anaus::aus;
    // init copies this box and the next into the ring's autoname and simrepeat.
    cb_autoname = check(cp_files, "cb_autoname", QStringLiteral("autoname"), false);
    cb_repeatsimul = check(cp_files, "cb_repeatsimul", QStringLiteral("repeat simulation"), true);
}

// Builds the channel, transmitter/receiver and statistics groups. Their heights are fixed, 210 +
// 186 + 236 = 632 within the 640 of cp_pc, so whoever makes a group higher has to enlarge cp_pc
// too.
void Tf_orvi::build_pc()
{
    cp_pc = appbuild::panel(p_col2, "cp_pc", QStringLiteral("PC"), 640);
    cp_channels = group(cp_pc, "cp_channels", QStringLiteral("Channels"), 210);
    // The limit of 4 matches the size of rg_sc and rg_rtn; a higher one would need larger arrays
    // and more choices.
    ev_scanz = number(cp_channels, "ev_scanz", QStringLiteral("channel anz"), 1, 4, 0, 1, 2);
    const QStringList sources{QStringLiteral("NF"), QStringLiteral("HF"), QStringLiteral("TGC"), QStringLiteral("?")};
    const char* sc_names[4] = {"rg_sc1", "rg_sc2", "rg_sc3", "rg_sc4"};
    const char* sc_captions[4] = {"CH 1", "CH 2", "CH 3", "CH4"};
    // Positions in the source list: channel 1 starts with HF, channel 2 with TGC, channel 3 with
    // NF and channel 4 with "?".
    const int sc_defaults[4] = {1, 2, 0, 3};
    for (int i = 0; i < 4; ++i)
        rg_sc[i] = choice(cp_channels, sc_names[i], QString::fromLatin1(sc_captions[i]), sources, sc_defaults[i], alTop,
                          40, 4);
    // The named pointers are second names for the same four controls. The array serves loops such
    // as the one in connect_handlers; both must go on pointing to the same objects.
    rg_sc1 = rg_sc[0];
    rg_sc2 = rg_sc[1];
    rg_sc3 = rg_sc[2];
    rg_sc4 = rg_sc[3];

    cp_tr = group(cp_pc, "cp_tr", QStringLiteral("Transmitter/receiver"), 186);
    // Same order as the items of rg_rt, so a position means the same pair in both: 2 is
    // transmitter 2 with receiver 1.
    const QStringList trs{QStringLiteral("1-1"), QStringLiteral("1-2"), QStringLiteral("2-1"), QStringLiteral("2-2"),
                          QStringLiteral("test")};
    const char* rt_names[4] = {"rg_rt1", "rg_rt2", "rg_rt3", "rg_rt4"};
    const char* rt_captions[4] = {"I: T-R", "II: T-R", "III: T-R", "IV: T-R"};
    for (int i = 0; i < 4; ++i)
        rg_rtn[i] = choice(cp_tr, rt_names[i], QString::fromLatin1(rt_captions[i]), trs, 0, alTop, 40, 5);
    rg_rt1 = rg_rtn[0];
    rg_rt2 = rg_rtn[1];
    rg_rt3 = rg_rtn[2];
    rg_rt4 = rg_rtn[3];

    cp_data = group(cp_pc, "cp_data", QStringLiteral("data"), 236);
    cb_dia2 = check(cp_data, "cb_dia2", QStringLiteral(" dias2"), false);
    sv_anzin = stats(cp_data, "sv_anzin", QStringLiteral("anzin"));
    sv_avg = stats(cp_data, "sv_avg", QStringLiteral("avg"));
    sv_erranz = stats(cp_data, "sv_erranz", QStringLiteral("err anzahl"));
    sv_buffer = stats(cp_data, "sv_buffer", QStringLiteral("queue buffer"));
    sv_queanz = stats(cp_data, "sv_queanz", QStringLiteral("queue anzahl"));
    sv_time_anz = stats(cp_data, "sv_time_anz", QStringLiteral("time anz"));
    sv_atimefreq = stats(cp_data, "sv_atimefreq", QStringLiteral("time freq"));
    sv_runs = stats(cp_data, "sv_runs", QStringLiteral(" all runs | fehlruns"));
    sv_runs->set_l1_text(QStringLiteral("array errors"));
    // "errors in array = ... | ...%" needs the column's whole width: the caption and the two
    // values each on a line of their own.
    sv_runs->set_nebeneinander(false);
    // Extra height for three text lines plus 8 pixels. With a font height of 16 and the row at 22
    // this is 3 * 16 + 8 - 22 = 34. It is worked out before the row is resized, since it depends
    // on the old height.
    const int grown = 3 * sv_runs->fontMetrics().height() + 8 - sv_runs->height();
    set_height(sv_runs, sv_runs->height() + grown);
    // The group and the panel around it grow by the same amount as the row; otherwise the rows at
    // the bottom would be cut off.
    set_height(cp_data, cp_data->height() + grown);
    set_height(cp_pc, cp_pc->height() + grown);
    sv_circle = stats(cp_data, "sv_circle", QStringLiteral("mess_time"));
    // These rows show running statistics, so none of them belongs in the stored settings.
    for (Tsv* s : {sv_anzin, sv_avg, sv_erranz, sv_buffer, sv_queanz, sv_time_anz, sv_atimefreq, sv_runs, sv_circle})
        appbuild::not_stored(s);
}

// Builds the right side: the memo at the top, two diagrams at the bottom and fr_dia1 in the space
// between.
void Tf_orvi::build_dias()
{
    FP_dia = add<sonavix::TFlatPanel>(client(), "FP_dia", alClient, 0);
    FP_dia->set_BevelOuter(bvNone);
    cp_memo = appbuild::panel(FP_dia, "cp_memo", QStringLiteral("memo"), 120);
    memo = add<QPlainTextEdit>(cp_memo, "memo", alClient, 0);
    // fr_dia3 is aligned before fr_dia2 because of two bottom-aligned panels the first takes the
    // edge. Swapping them would put fr_dia3 above fr_dia2.
    fr_dia3 = new Tfr_dia(FP_dia, QStringLiteral("fr_dia3"));
    set_align(fr_dia3, alBottom);
    fr_dia2 = new Tfr_dia(FP_dia, QStringLiteral("fr_dia2"));
    set_align(fr_dia2, alBottom);
    fr_dia1 = new Tfr_dia(FP_dia, QStringLiteral("fr_dia1"));
    set_align(fr_dia1, alClient);
    // Installed here because the constructor's loop covers just the children of the two columns.
    // eventFilter sends the events of both panels to FP_diaResize.
    FP_dia->installEventFilter(this);
    cp_memo->installEventFilter(this);
}
