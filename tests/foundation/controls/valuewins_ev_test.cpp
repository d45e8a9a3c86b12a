#include "foundation/controls/k_valuewins.h"
#include "tests/foundation/controls/ini_fixture.h"

#include <QApplication>
#include <QFocusEvent>
#include <QSignalSpy>
#include <QTest>

#include "foundation/tools/bk_numtext.h"

namespace {

QColor text_colour(const Tev& e) { return e.edit->palette().color(QPalette::Text); }

// A Tev with limits, as the windows give them before values.
Tev* make_ev(QWidget* parent, double lo, double hi)
{
    auto* e = new Tev(parent);
    e->setObjectName("ev_gain");
    e->set_valmin(lo);
    e->set_valmax(hi);
    return e;
}

} // namespace

using TevTest = IniFixture;

TEST_F(TevTest, ClampsIntoLimitsAndShowsClampingInRed)
{
    QWidget w;
    Tev* e = make_ev(&w, 0, 100);
    QSignalSpy changed(e, &Tev::valuechanged);
    e->set_value(150);
    EXPECT_EQ(e->value(), 100);
    EXPECT_EQ(text_colour(*e), QColor(Qt::red));
    e->set_value(50);
    EXPECT_EQ(e->value(), 50);
    EXPECT_EQ(text_colour(*e), sonavix::to_qcolor(sonavix::clWindowText));
    EXPECT_EQ(changed.count(), 2);

    // Crossed limits: valmin wins.
    e->set_valmin(80);
    e->set_valmax(60);
    e->set_value(70);
    EXPECT_EQ(e->value(), 80);

    // A new Tev has both limits at 0: every value is clamped to 0.
    Tev fresh(&w);
    fresh.set_value(5);
    EXPECT_EQ(fresh.value(), 0);
}

TEST_F(TevTest, SnapsToTheGridAndIgnoresSubGridChanges)
{
    QWidget w;
    Tev* e = make_ev(&w, -1e12, 1e12);
    e->set_value(1.25);
    QSignalSpy changed(e, &Tev::valuechanged);
    e->set_value(1.25 + 5e-11);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(e->value(), 1.25);
    e->set_value(1.25 + 2e-10);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_NEAR(e->value(), 1.2500000002, 1e-15);
    e->set_value(0.123456789012345); // snapped to 1e-10
    EXPECT_NEAR(e->value(), 0.1234567890, 1e-15);
}

// Snapping used to go through a 64-bit integer of grid steps, which overflows above ~9e8.
TEST_F(TevTest, LargeValuesKeepTheirValue)
{
    QWidget w;
    Tev* e = make_ev(&w, -1e12, 1e12);
    for (double v : {9.3e8, 5e9, -5e9, 123456789012.0, 1e12}) {
        e->set_value(v);
        EXPECT_DOUBLE_EQ(e->value(), v) << v;
    }
    e->set_value(5e13);
    EXPECT_EQ(e->value(), 1e12);
    EXPECT_EQ(text_colour(*e), QColor(Qt::red));
}

TEST_F(TevTest, DisplaysDecimalsAndExponentWithTheLocaleSeparator)
{
    QWidget w;
    Tev* e = make_ev(&w, -1000, 1000);
    e->set_value(3.14159);
    e->set_anzstellen(2);
    EXPECT_EQ(e->edit->text(), "3.14");
    e->set_anzstellen(-2);
    EXPECT_EQ(e->edit->text(), "3.14E+00");
    e->set_anzstellen(0);
    EXPECT_EQ(e->edit->text(), "3");
    use_german_locale();
    e->set_anzstellen(2);
    EXPECT_EQ(e->edit->text(), "3,14");
    EXPECT_EQ(value_text(-0.001, 2), "0,00");
    EXPECT_EQ(value_text(1234567.5, 1), "1234567,5"); // no group separator
    EXPECT_EQ(value_text(0.000123, -3), "1,230E-04");
}

TEST_F(TevTest, TypingTakesEitherSeparatorAndEnterAlwaysFires)
{
    for (bool german : {false, true}) {
        if (german)
            use_german_locale();
        QWidget w;
        Tev* e = make_ev(&w, 0, 10);
        QSignalSpy changed(e, &Tev::valuechanged);
        for (const char* typed : {"2,5", "2.5"}) {
            e->edit->clear();
            QTest::keyClicks(e->edit, typed);
            EXPECT_EQ(e->value(), 2.5) << typed << " german " << german;
            EXPECT_TRUE(e->edit->font().italic());
        }
        EXPECT_EQ(changed.count(), 0);
        // Not a number: the value stays, the text turns red.
        QTest::keyClicks(e->edit, "x");
        EXPECT_EQ(e->value(), 2.5);
        EXPECT_EQ(text_colour(*e), QColor(Qt::red));
        QTest::keyClick(e->edit, Qt::Key_Return);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(e->edit->text(), "3"); // redisplayed with 0 decimals
        EXPECT_FALSE(e->edit->font().italic());
        QTest::keyClick(e->edit, Qt::Key_Return);
        EXPECT_EQ(changed.count(), 2); // also when nothing changed

        // Typed beyond the limit: taken as typed, clamped on Enter.
        e->edit->clear();
        QTest::keyClicks(e->edit, "12");
        EXPECT_EQ(e->value(), 12);
        QTest::keyClick(e->edit, Qt::Key_Enter);
        EXPECT_EQ(e->value(), 10);
        EXPECT_EQ(text_colour(*e), QColor(Qt::red));
    }
}

// One rounding for what a field shows and what it gives: a typed value is taken as it is
// shown, and the whole number of a value is the one a field without decimals shows.
TEST_F(TevTest, TheValueUsedIsTheValueShown)
{
    struct Case {
        const char* typed;
        int decimals;
        const char* shown;
        double value;
        int whole;
    };
    const Case cases[] = {
        {"4.5", 0, "5", 5, 5},       {"2.5", 0, "3", 3, 3},       {"6.5", 0, "7", 7, 7},
        {"3.5", 2, "3.50", 3.5, 4},  {"2.5", 2, "2.50", 2.5, 3},  {"3.125", 2, "3.13", 3.13, 3},
        {"-2.5", 0, "-3", -3, -3},   {"12.25", 1, "12.3", 12.3, 12},
    };
    for (bool leave : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (leave ? " left" : " entered"));
            QWidget w;
            Tev* e = make_ev(&w, -100, 100);
            e->set_anzstellen(c.decimals);
            e->edit->clear();
            QTest::keyClicks(e->edit, c.typed);
            if (leave) {
                QFocusEvent out(QEvent::FocusOut);
                QApplication::sendEvent(e->edit, &out);
            } else
                QTest::keyClick(e->edit, Qt::Key_Return);
            EXPECT_EQ(e->edit->text(), c.shown);
            EXPECT_DOUBLE_EQ(e->value(), c.value);
            EXPECT_EQ(e->rvalue(), c.whole);
        }
    }
    // Set by the program: the whole number is the one the field shows without decimals.
    QWidget w;
    Tev* e = make_ev(&w, -100, 100);
    for (double v : {0.5, 1.5, 2.5, 4.5, -0.5, -2.5}) {
        e->set_value(v);
        EXPECT_EQ(QString::number(e->rvalue()), e->edit->text()) << v;
    }
    auto* p = new Tevp(&w);
    p->set_valmin(0);
    p->set_valmax(10);
    p->setvalue(1, 4.5);
    EXPECT_EQ(p->rval1(), 5);
}

// A number typed and left with Tab or a click elsewhere reaches the handlers as Enter gives it
// (the control window's gain kept the old one in the unit while the field showed the new one);
// leaving without typing, for the edit's own context menu or by the program gives nothing.
TEST_F(TevTest, ATypedValueLeftReachesTheHandlersOnce)
{
    QWidget w;
    Tev* e = make_ev(&w, 0, 255);
    e->set_value(73);
    QSignalSpy changed(e, &Tev::valuechanged);
    auto leave = [e](Qt::FocusReason why) {
        QFocusEvent out(QEvent::FocusOut, why);
        QApplication::sendEvent(e->edit, &out);
    };
    e->edit->clear();
    QTest::keyClicks(e->edit, "150");
    leave(Qt::PopupFocusReason);
    EXPECT_EQ(changed.count(), 0);
    leave(Qt::TabFocusReason);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(e->value(), 150);
    EXPECT_EQ(e->edit->text(), "150");
    EXPECT_FALSE(e->edit->font().italic());
    leave(Qt::MouseFocusReason); // nothing typed since
    EXPECT_EQ(changed.count(), 1);
    e->edit->clear();
    QTest::keyClicks(e->edit, "300");
    leave(Qt::ActiveWindowFocusReason);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(e->value(), 255); // clamped as on Enter
    // Hidden or freed with the focus (a window closing): no handler runs under the teardown.
    e->edit->clear();
    QTest::keyClicks(e->edit, "20");
    leave(Qt::OtherFocusReason);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(e->value(), 20);
}

TEST_F(TevTest, ArrowAndPageKeysStepThroughTheValueSetter)
{
    QWidget w;
    Tev* e = make_ev(&w, -100, 100);
    e->set_increment(0.5);
    QSignalSpy changed(e, &Tev::valuechanged);
    QTest::keyClick(e->edit, Qt::Key_Up);
    EXPECT_EQ(e->value(), 0.5);
    QTest::keyClick(e->edit, Qt::Key_PageDown);
    EXPECT_EQ(e->value(), -4.5);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(TevTest, HoldingTheUpDownFiresOnceOnRelease)
{
    QWidget w;
    Tev* e = make_ev(&w, 0, 100);
    e->resize(150, 24);
    QSignalSpy changed(e, &Tev::valuechanged);
    const QPoint right(e->UpDown->width() - 3, e->UpDown->height() / 2);
    QTest::mousePress(e->UpDown, Qt::LeftButton, {}, right);
    for (int i = 0; i < 4; ++i) // the repeat of a held arrow
        e->UpDown->Click(sonavix::TUpDown::btNext);
    EXPECT_EQ(e->value(), 5);
    EXPECT_EQ(changed.count(), 0);
    QTest::mouseRelease(e->UpDown, Qt::LeftButton, {}, right);
    EXPECT_EQ(changed.count(), 1);
    QTest::mouseClick(e->UpDown, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(e->value(), 4);
    EXPECT_EQ(changed.count(), 2);
}

// Steps used to be computed in single precision, where 1e8 + 1 is 1e8.
TEST_F(TevTest, UpDownStepsOnLargeValuesAreNotLost)
{
    QWidget w;
    Tev* e = make_ev(&w, 0, 1e10);
    e->set_value(1e8);
    e->UpDown->Click(sonavix::TUpDown::btNext);
    EXPECT_EQ(e->value(), 100000001.0);
    e->set_increment(0.001);
    e->set_value(16777.216);
    e->UpDown->Click(sonavix::TUpDown::btPrev);
    EXPECT_NEAR(e->value(), 16777.215, 1e-9);
}

TEST_F(TevTest, IncrementZeroDerivesTwoDecadesBelowTheValue)
{
    QWidget w;
    Tev* e = make_ev(&w, 0, 1000);
    const std::pair<double, double> cases[] = {{0.05, 0.001}, {523, 1}, {12, 0.1}};
    for (auto [value, inc] : cases) {
        e->set_value(value);
        e->set_increment(0);
        EXPECT_DOUBLE_EQ(e->increment(), inc) << value;
    }
    e->set_value(0);
    e->set_increment(0);
    EXPECT_DOUBLE_EQ(e->increment(), 0.1); // unchanged
}

TEST_F(TevTest, LayoutAndStepable)
{
    QWidget w;
    Tev* e = make_ev(&w, 0, 10);
    EXPECT_EQ(e->width(), 150);
    EXPECT_EQ(e->proz(), 50);
    const int eh = e->edit->height();
    EXPECT_GE(e->height(), eh);
    EXPECT_EQ(e->UpDown->width(), 2 * eh);
    EXPECT_EQ(e->ftext->width(), (150 - 2 * eh) / 2);
    e->set_proz(95); // not taken
    EXPECT_EQ(e->proz(), 50);
    e->set_stepable(false);
    EXPECT_TRUE(e->UpDown->isHidden());
    EXPECT_EQ(e->ftext->width(), 75);
    e->set_stepable(true);
    e->set_Enabled(false);
    EXPECT_TRUE(e->UpDown->isHidden());
    e->set_Enabled(true);
    e->set_text(QString());
    EXPECT_EQ(e->edit->x(), 0);
    e->set_border(4);
    EXPECT_GE(e->height(), eh + 8);
}

TEST_F(TevTest, SettingsRoundTripUnderBothSeparators)
{
    {
        use_german_locale();
        QWidget w;
        Tev* e = make_ev(&w, -10, 10);
        e->set_value(3.5);
        e->regwrite(true, "Fdef");
        oreg.free();
    }
    EXPECT_EQ(key("Fdef", "ev_gain"), "3,5");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QWidget w;
    Tev* e = make_ev(&w, -10, 10);
    QSignalSpy changed(e, &Tev::valuechanged);
    e->regwrite(false, "Fdef");
    EXPECT_EQ(e->value(), 3.5);
    EXPECT_EQ(changed.count(), 1);
    // A stored value outside the limits is clamped like any other.
    put("Fdef", "ev_gain", "25.0");
    e->regwrite(false, "Fdef");
    EXPECT_EQ(e->value(), 10);
    // Missing key: the current value stays.
    e->regwrite(false, "Other");
    EXPECT_EQ(e->value(), 10);
    // Not a number: the conversion error reaches the caller (the form walker skips it).
    put("Fdef", "ev_gain", "abc");
    EXPECT_THROW(e->regwrite(false, "Fdef"), EConvertError);
    EXPECT_EQ(e->value(), 10);
}

TEST_F(TevTest, PersistenceSwitches)
{
    put("F", "ev_gain", "7");
    QWidget w;
    Tev* e = make_ev(&w, 0, 10);
    e->freg_read = m_anaus::aus;
    e->regwrite(false, "F");
    EXPECT_EQ(e->value(), 0);
    e->setProperty("reg_write", QVariant::fromValue(m_anaus::aus));
    e->set_value(3);
    e->regwrite(true, "F");
    oreg.free();
    EXPECT_EQ(key("F", "ev_gain"), "7");
}

// ---- Tevp

using TevpTest = IniFixture;

TEST_F(TevpTest, SecondValueFollowsTheFirstWhenChecked)
{
    QWidget w;
    Tevp p(&w);
    p.set_valmin(0);
    p.set_valmax(100);
    p.set_cb_visible(true);
    p.set_cb_checked(true);
    EXPECT_FALSE(p.fval2->isEnabled());
    QSignalSpy v1(&p, &Tevp::value1changed);
    QSignalSpy v2(&p, &Tevp::value2changed);
    p.setvalue(1, 7);
    EXPECT_EQ(p.val2(), 7);
    EXPECT_EQ(v1.count(), 1);
    EXPECT_EQ(v2.count(), 1);
    p.setvalue(1, 7); // no change, no events
    EXPECT_EQ(v1.count(), 1);
    // Typed into value 1 and confirmed: value 2 follows.
    p.fval1->edit->clear();
    QTest::keyClicks(p.fval1->edit, "12");
    QTest::keyClick(p.fval1->edit, Qt::Key_Return);
    EXPECT_EQ(p.val2(), 12);
    EXPECT_EQ(p.rval2(), 12);

    p.set_cb_checked(false);
    EXPECT_TRUE(p.fval2->isEnabled());
    p.setvalue(1, 20);
    EXPECT_EQ(p.val2(), 12);
    EXPECT_EQ(p.getvalue(3), 0);
}

TEST_F(TevpTest, HiddenSecondValueFollowsAndLayoutSplitsTheRest)
{
    QWidget w;
    Tevp p(&w);
    p.set_valmax(100);
    EXPECT_EQ(p.width(), 300);
    // 298 inside the one-pixel frame: label 50 % - 2, the rest halved.
    EXPECT_EQ(p.ftext->width(), 147);
    EXPECT_EQ(p.fval1->width(), 74);
    EXPECT_EQ(p.fval2->width(), 74);
    EXPECT_EQ(p.fval2->x(), 1 + 298 - 74 - 2);
    p.set_cb_visible(true);
    EXPECT_EQ(p.fval1->width(), 57);
    EXPECT_EQ(p.fcb->width(), 35);
    EXPECT_EQ(p.fcb->x(), p.fval1->x() + 57);

    p.set_val2_visible(false);
    EXPECT_TRUE(p.fcb->isHidden());
    EXPECT_TRUE(p.cb_checked());
    EXPECT_EQ(p.fval1->width(), 149);
    p.setvalue(1, 42);
    EXPECT_EQ(p.val2(), 42);
}

TEST_F(TevpTest, SettingsRoundTripAndWriteSwitch)
{
    {
        QWidget w;
        Tevp p(&w);
        p.setObjectName("evp_range");
        p.set_valmax(1000);
        p.setvalue(1, 2.5);
        p.setvalue(2, 750);
        p.set_cb_visible(true);
        p.regwrite(true, "Fbmode");
        oreg.free();
    }
    EXPECT_EQ(key("Fbmode", "evp_range_1"), "2.5");
    EXPECT_EQ(key("Fbmode", "evp_range_2"), "750");
    EXPECT_EQ(key("Fbmode", "evp_range_checked"), "0");

    put("Fbmode", "evp_range_checked", "1");
    QWidget w;
    Tevp p(&w);
    p.setObjectName("evp_range");
    p.set_valmax(1000);
    p.regwrite(false, "Fbmode");
    EXPECT_EQ(p.val1(), 2.5);
    EXPECT_EQ(p.val2(), 2.5); // checked: value 2 follows value 1
    EXPECT_TRUE(p.cb_checked());

    p.freg_write = m_anaus::aus;
    p.setvalue(1, 9);
    p.regwrite(true, "Fbmode");
    oreg.free();
    EXPECT_EQ(key("Fbmode", "evp_range_1"), "2.5");
}
