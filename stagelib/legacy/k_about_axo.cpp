/*
 * Shows a modal about box with the program's version data and one of several company brandings.
 * o_about reads the version data from the executable, and Tf_about copies it into its panels each
 * time it is shown, so get_info() has to run before exec(). The address panels for all brandings
 * are built once in the constructor, and apply_branding() makes one of them visible. The chosen
 * index lives in the global firma_nr and so outlasts the window. f_about is cleared by the
 * window's own destruction, after which o_about::show() builds a new one.
 */
#include "stagelib/legacy/k_about_axo.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/tools/bk_oreg.h"
#include "foundation/tools/bk_oversion.h"
#include "foundation/types/bkvar.h"
#include "platform/flatpanel/flatpanel.h"
#include "stagelib/legacy/k_valuewins_axo.h"

namespace axo {
namespace {

o_about the_about;

// A logo drawn in the branding's colour: the deployment ships none.
QPixmap make_logo(QColor c, const QString& letters)
{
    // The size equals the fixed size of im_logo, so the label's scaling does not distort the
    // picture. The circle is 64 wide and starts at x = 16, which centres it: (96 - 64) / 2 = 16.
    QPixmap pm(96, 64);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(c);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRect(16, 0, 64, 64));
    // The pen was switched off to draw the circle without an outline; text is drawn with the pen,
    // so it has to be set again.
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Sans"));
    f.setBold(true);
    f.setPixelSize(24);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, letters);
    return pm;
}

sonavix::TFlatPanel* line_panel(QWidget* parent, const char* name, QLayout* lay)
{
    // The parent owns the panel and lay only positions it, so callers need not free the result.
    auto* p = new sonavix::TFlatPanel(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->set_BevelOuter(sonavix::vcl::bvNone);
    p->set_ParentColor(true);
    p->setMinimumHeight(20);
    lay->addWidget(p);
    return p;
}

QLabel* address_line(QWidget* parent, const QString& name, const QString& text, QLayout* lay)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setIndent(100);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lay->addWidget(l);
    return l;
}

} // namespace

o_about* oabout = &the_about;
Tf_about* f_about = nullptr;
// Index into brandings(), also the row of the matching logo and address panel. It can be set from
// outside, so logo_nr() checks its range before use.
std::uint8_t firma_nr = 0;

// Both click handlers go through this replaceable function; by default the desktop's own browser
// or mail program opens the address.
std::function<void(const QUrl&)> Tf_about::open_address = [](const QUrl& u) { QDesktopServices::openUrl(u); };

const std::array<branding, branding_count>& brandings()
{
    // Built at the first call and kept, so the returned reference stays valid. The order matters:
    // index 0 is the fallback for an invalid firma_nr, and the logo colours in the constructor
    // follow the same order.
    static const std::array<branding, branding_count> b = {{
        {QStringLiteral("sonavix instruments"),
         {QStringLiteral("Laboratory Road 1"), QStringLiteral("00001 Sample Town"), QStringLiteral("Germany")},
         QStringLiteral("phone: +1 555 0100"), QStringLiteral("fax: +1 555 0101"), QStringLiteral("info@example.com"),
         QStringLiteral("www.example.com")},
        {QStringLiteral("sonavix research"),
         {QStringLiteral("Campus Street 12"), QStringLiteral("00002 Sample City"), QStringLiteral("Germany")},
         QStringLiteral("phone: +1 555 0110"), QStringLiteral("fax: +1 555 0111"), QStringLiteral("lab@example.org"),
         QStringLiteral("www.example.org")},
        {QStringLiteral("sonavix service"),
         {QStringLiteral("Workshop Lane 3"), QStringLiteral("00003 Sample Village"), QStringLiteral("Germany")},
         QStringLiteral("phone: +1 555 0120"), QStringLiteral("fax: +1 555 0121"), QStringLiteral("service@example.net"),
         QStringLiteral("www.example.net")},
    }};
    return b;
}

// ---- o_about

void o_about::get_info()
{
    const QString exe = oreg_env().file_name;
    const auto value = [&](const char* key) { return oversion.get_file_info(exe, QString::fromLatin1(key)); };
    FileDescription = value("FileDescription");
    ProductName = value("ProductName");
    ProductVersion = value("ProductVersion");
    CompanyName = value("CompanyName");
    InternalName = value("InternalName");
    LegalCopyright = value("LegalCopyright");
    OriginalFilename = value("OriginalFilename");
    FileVersion = get_fileversion();
    // Without a valid file time both texts stay empty, and FormShow() then hides the date line.
    const QDateTime dt = oversion.get_file_datetime(exe);
    filedate = dt.isValid() ? QLocale().toString(dt.date(), QLocale::ShortFormat) : QString();
    filetime = dt.isValid() ? QLocale().toString(dt.time(), QLocale::ShortFormat) : QString();
}

QString o_about::get_fileversion() const
{
    return oversion.get_file_info(oreg_env().file_name, QStringLiteral("FileVersion"));
}

int o_about::logo_nr()
{
    // The correction is written back to the global: with three brandings a value of 3 or more
    // becomes 0.
    if (firma_nr >= branding_count)
        firma_nr = 0;
    return firma_nr;
}

void o_about::show()
{
    // The window may be missing because about_init() found no QApplication or because it was
    // destroyed since. Widgets need a QApplication, so with none the call returns without showing
    // anything.
    if (!f_about) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        f_about = new Tf_about(nullptr);
    }
    get_info();
    f_about->exec();
}

// ---- Tf_about

Tf_about::Tf_about(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("f_about"));
    setWindowTitle(QStringLiteral("Info"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    // Whoever deletes the window, the global becomes null, so show() and about_final() do not
    // touch a dead pointer.
    connect(this, &QObject::destroyed, [] { f_about = nullptr; });

    auto* lay = new QVBoxLayout(this);

    Fp_infos = new sonavix::TFlatPanel(this);
    Fp_infos->setObjectName(QStringLiteral("Fp_infos"));
    Fp_infos->set_ParentColor(true);
    auto* il = new QVBoxLayout(Fp_infos);
    fp_produkt = line_panel(Fp_infos, "fp_produkt", il);
    QFont big = fp_produkt->font();
    big.setBold(true);
    big.setPointSize(14);
    fp_produkt->setFont(big);
    fp_produkt->setMinimumHeight(30);
    fp_fileversion = line_panel(Fp_infos, "fp_fileversion", il);
    fp_description = line_panel(Fp_infos, "fp_description", il);
    fp_zeit = line_panel(Fp_infos, "fp_zeit", il);
    lay->addWidget(Fp_infos);
    // A double click on the version line is the way to toggle koenner, which unlocks the branding
    // change in sv_firmaMouseDown().
    connect(fp_fileversion, &sonavix::TFlatPanel::OnDblClick, this, [this](QObject*) { koennerclick(); });

    FP_firma = new sonavix::TFlatPanel(this);
    FP_firma->setObjectName(QStringLiteral("FP_firma"));
    FP_firma->set_ParentColor(true);
    auto* fl = new QHBoxLayout(FP_firma);
    im_logo = new QLabel(FP_firma);
    im_logo->setObjectName(QStringLiteral("im_logo"));
    im_logo->setFixedSize(96, 64);
    im_logo->setScaledContents(true);
    fl->addWidget(im_logo);
    sv_firma = new Tsv(FP_firma);
    sv_firma->setObjectName(QStringLiteral("sv_firma"));
    sv_firma->set_proz(100);
    sv_firma->set_l2_visible(false);
    fl->addWidget(sv_firma, 1);
    lay->addWidget(FP_firma);
    connect(sv_firma, &sonavix::TFlatPanel::OnMouseDown, this,
            [this](QObject*, Qt::MouseButton b, Qt::KeyboardModifiers m, int, int) { sv_firmaMouseDown(b, m); });

    // One colour per branding, in the order of brandings(). If branding_count grows, a colour has
    // to be added here, as a missing entry would be an invalid QColor.
    const QColor logo_colours[branding_count] = {QColor(0, 90, 160), QColor(0, 130, 90), QColor(170, 80, 0)};
    for (int i = 0; i < branding_count; ++i) {
        const branding& b = brandings()[size_t(i)];
        auto* p = new sonavix::TFlatPanel(this);
        p->setObjectName(QStringLiteral("p_adresse%1").arg(i));
        p->set_BevelOuter(sonavix::vcl::bvNone);
        p->set_ParentColor(true);
        auto* al = new QVBoxLayout(p);
        for (int k = 0; k < 3; ++k)
            address_line(p, QStringLiteral("fp_addr%1_%2").arg(k + 1).arg(i), b.address[size_t(k)], al);
        address_line(p, QStringLiteral("fp_phone_%1").arg(i), b.phone, al);
        address_line(p, QStringLiteral("fp_fax_%1").arg(i), b.fax, al);
        // The loop runs over the addresses of the two label slots, so one body fills both, and
        // comparing the slot's address tells which one it is. A QLabel has no clicked signal,
        // hence the event filter on each.
        for (QLabel** l : {&fp_email[size_t(i)], &fp_web[size_t(i)]}) {
            const bool web = l == &fp_web[size_t(i)];
            *l = address_line(p, QString::fromLatin1(web ? "fp_web_%1" : "fp_email_%1").arg(i), web ? b.web : b.email, al);
            QFont u = (*l)->font();
            u.setUnderline(true);
            (*l)->setFont(u);
            (*l)->setCursor(Qt::PointingHandCursor);
            (*l)->installEventFilter(this);
        }
        // Starts hidden; apply_branding() reveals the panel of the current branding.
        p->hide();
        lay->addWidget(p);
        p_adresse[size_t(i)] = p;
        logo_list[size_t(i)] = make_logo(logo_colours[i], QStringLiteral("sx"));
    }

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("bsw_close"));
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    bsw_close = ok;
    lay->addWidget(ok);
    setFixedWidth(350);
}

void Tf_about::apply_branding(int i)
{
    // Falling back to 0 also makes stepping cyclic: from the last branding, 2, the next index 3
    // becomes 0.
    if (i < 0 || i > branding_count - 1)
        i = 0;
    im_logo->setPixmap(logo_list[size_t(i)]);
    // Stored globally so that the next opening starts with the same branding.
    firma_nr = std::uint8_t(i);
    sv_firma->set_l0_text(brandings()[size_t(i)].company);
    sv_firma->setFixedHeight(i == 0 ? 80 : 60);
    for (int k = 0; k < branding_count; ++k)
        p_adresse[size_t(k)]->setVisible(k == i);
}

void Tf_about::FormShow()
{
    // logo_nr() brings firma_nr into range before it is used as an index.
    apply_branding(oabout->logo_nr());
    fp_produkt->set_Caption(oabout->ProductName + QLatin1Char(' ') + oabout->ProductVersion);
    fp_description->set_Caption(oabout->FileDescription);
    fp_zeit->set_Caption(oabout->filedate.isEmpty() ? QString()
                                                    : oabout->filedate + QStringLiteral(" / ") + oabout->filetime);
    fp_fileversion->set_Caption(QStringLiteral("Software Version :  ") + oabout->FileVersion);
    // Lines without text are hidden so that they take no room in the layout. This has to come
    // before adjustSize(), which fits the height to what is visible; the width is fixed.
    fp_description->setVisible(!fp_description->Caption().isEmpty());
    fp_zeit->setVisible(!fp_zeit->Caption().isEmpty());
    QFont f = fp_fileversion->font();
    // Italic type in the version line is the visible sign that koenner is on.
    f.setItalic(koenner);
    fp_fileversion->setFont(f);
    fp_fileversion->update();
    adjustSize();
    raise();
}

void Tf_about::showEvent(QShowEvent* e)
{
    // Filled in before the base class handles the event, and on each showing, so a window kept
    // from an earlier opening displays current data.
    FormShow();
    QDialog::showEvent(e);
}

void Tf_about::koennerclick()
{
    // Closing ends the running exec(); the new state shows in the version line at the next
    // opening, when FormShow() sets the font.
    koenner = !koenner;
    close();
}

void Tf_about::sv_firmaMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift)
{
    // Needs the right button with Ctrl held, and koenner on. Each such click moves one branding
    // on: 0, 1, 2, then 0 again.
    if (button == Qt::RightButton && (shift & Qt::ControlModifier) && koenner)
        apply_branding(oabout->logo_nr() + 1);
}

// The label text has no scheme, and without one QUrl would take it for a relative path. The label
// is thus both the display and the source of the target.
void Tf_about::fp_webClick(int nr) { open_address(QUrl(QStringLiteral("http://") + fp_web[size_t(nr)]->text())); }

void Tf_about::fp_emailClick(int nr) { open_address(QUrl(QStringLiteral("mailto:") + fp_email[size_t(nr)]->text())); }

bool Tf_about::eventFilter(QObject* o, QEvent* e)
{
    // The type test comes first because the cast to QMouseEvent is only valid for mouse events.
    // Acting on the left button's release leaves presses and other buttons to the normal handling.
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        for (int i = 0; i < branding_count; ++i) {
            if (o == fp_web[size_t(i)]) {
                fp_webClick(i);
                // True ends the handling here, so the label does not get this release as well.
                return true;
            }
            if (o == fp_email[size_t(i)]) {
                fp_emailClick(i);
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

void about_init()
{
    // Repeated calls keep the existing window, and without a QApplication none is made.
    if (!f_about && qobject_cast<QApplication*>(QCoreApplication::instance()))
        f_about = new Tf_about(nullptr);
}

void about_final()
{
    // Once the application object is gone a widget can no longer be destroyed properly, so the
    // window is then left allocated and only the pointer is dropped.
    if (QCoreApplication::instance())
        delete f_about; // its destruction clears the global
    f_about = nullptr;
}

} // namespace axo
