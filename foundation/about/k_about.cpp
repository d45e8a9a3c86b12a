/*
 * Builds a modal box from strings of the program file and a branding table, and reuses one box for
 * the life of the GUI application. Showing it reads the strings into the calling object, makes
 * that object the box's source and runs the modal runner; the show event then copies the strings
 * into the panels, applies the branding and centres the window. The branding index is a global
 * shared by the text table, the logo colours and the logo list, so their order must match. Clicks
 * on the version line, logo and contact lines come back as signals or through an event filter.
 */
#include "foundation/about/k_about.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

#include "foundation/controls/k_valuewins_sv.h"
#include "foundation/globals/bktools.h"
#include "foundation/tools/bk_oreg.h"
#include "foundation/tools/bk_oversion.h"
#include "foundation/types/bkvar.h"
#include "foundation/ui/ui_services.h"
#include "platform/flatpanel/flatpanel.h"

namespace {

o_about the_about;

constexpr int address_margin = 100;

QLabel* address_line(QWidget* parent, const QString& name, QLayout* lay)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setIndent(address_margin);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lay->addWidget(l);
    return l;
}

// Unlike group, this adds the panel to the layout itself; a group is placed by its caller once it
// has been filled.
sonavix::TFlatPanel* info_line(QWidget* parent, const char* name, QLayout* lay)
{
    auto* p = new sonavix::TFlatPanel(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->set_BevelOuter(sonavix::vcl::bvNone);
    p->set_ParentColor(true);
    p->setMinimumHeight(20);
    lay->addWidget(p);
    return p;
}

sonavix::TFlatPanel* group(QWidget* parent, const char* name)
{
    auto* p = new sonavix::TFlatPanel(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->set_BevelOuter(sonavix::vcl::bvNone);
    p->set_ParentColor(true);
    return p;
}

// Opens an address with the desktop's opener (an argument list, no shell).
void open_address(const QString& address)
{
    // The tools are created on first use, and oapi is dereferenced right after, so create_tools
    // has to leave it set.
    if (!oapi)
        create_tools();
    oapi->shell(address, SW_SHOWNORMAL, false);
}

} // namespace

o_about* oabout = &the_about;
Tf_about* f_about = nullptr;
std::uint8_t firma_nr = 0;

// Both locals stay alive for the whole of exec and are destroyed, in reverse order, only after the
// dialog has closed. A replacement runner takes over this whole body, so neither is created then.
std::function<int(QDialog*)> Tf_about::modal_runner = [](QDialog* d) {
    sonavix::DialogCover cover;
    const sonavix::BoxOpen open;
    return d->exec();
};

// ---- texts and pictures

QString compose_version_line(const QString& file_version, const QDate& date)
{
    // A missing point gives -1, and the + 1 turns that into a length of 0 and a start of 0. So
    // "2.3" keeps just "2." because its rest has no second point, and "7" keeps nothing; the date
    // is then appended to what is left.
    const qsizetype p1 = file_version.indexOf(u'.');
    QString head = file_version.left(p1 + 1); // empty without a point
    const QString rest = file_version.mid(p1 + 1);
    head += rest.left(rest.indexOf(u'.') + 1);
    // Month and day carry no leading zero. Without a valid date the head keeps its trailing point,
    // for example "2.3.".
    if (date.isValid())
        head += QStringLiteral("%1.%2.%3").arg(date.year() - 2000).arg(date.month()).arg(date.day());
    return head;
}

QDateTime program_file_datetime()
{
    const QString exe = oreg_env().file_name;
    if (exe.isEmpty())
        return {};
    const QFileInfo fi(exe);
    if (!fi.exists())
        return {};
    return fi.lastModified();
}

QString about_date_text(const QDate& d) { return QLocale().toString(d, QLocale::ShortFormat); }

QString about_time_text(const QTime& t)
{
    // The long format with seconds, less its time-zone field (a time of day has no zone).
    const QString f = QLocale().timeFormat(QLocale::LongFormat);
    // Drops each t outside quotes and keeps quoted literals whole, as a t in there is plain text.
    // "HH:mm:ss t" becomes "HH:mm:ss " and simplified() then removes the space left behind.
    QString g;
    bool quoted = false;
    for (const QChar c : f) {
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u't')
            g += c;
    }
    return QLocale().toString(t, g.simplified());
}

const std::array<about_branding, about_branding_count>& about_brandings()
{
    // Built once on the first call. The position of an entry is its branding index, used for
    // logo_list and the colours in draw_about_logo too, so a new entry needs a picture, a colour
    // and a higher about_branding_count.
    static const std::array<about_branding, about_branding_count> b = {{
        {QStringLiteral("sonavix ultrasound lab"),
         {QStringLiteral("Sample Street 1"), QStringLiteral("00000 Sample Town"), QStringLiteral("Sample Country")},
         QStringLiteral("phone: +1 555 0100"), QStringLiteral("fax: +1 555 0101"), QStringLiteral("info@example.org"),
         QStringLiteral("www.example.org")},
        {QStringLiteral("sonavix acoustics"),
         {QStringLiteral("Campus Road 12"), QStringLiteral("00001 Sample City"), QStringLiteral("Sample Country")},
         QStringLiteral("phone: +1 555 0110"), QStringLiteral("fax: +1 555 0111"), QStringLiteral("lab@example.org"),
         QStringLiteral("lab.example.org")},
        {QStringLiteral("sonavix measurement systems"),
         {QStringLiteral("Workshop Lane 3"), QStringLiteral("00002 Sample Village"), QStringLiteral("Sample Country")},
         QStringLiteral("phone: +1 555 0120"), QStringLiteral("fax: +1 555 0121"), QStringLiteral("service@example.org"),
         QStringLiteral("service.example.org")},
        {QStringLiteral("sonavix teaching kit"),
         {QStringLiteral("Lecture Hall 4"), QStringLiteral("00003 Sample Borough"), QStringLiteral("Sample Country")},
         QString(), QString(), QString(), QStringLiteral("teaching.example.org")},
    }};
    return b;
}

QPixmap draw_about_logo(int i)
{
    static const QColor colours[about_branding_count] = {QColor(0, 84, 150), QColor(0, 128, 110), QColor(170, 70, 20),
                                                        QColor(90, 90, 100)};
    // An index out of range falls back to logo 0, which also keeps the colour lookup inside its
    // array.
    i = (i >= 0 && i < about_branding_count) ? i : 0;
    const QColor c = colours[i];
    // The canvas is 120 x 80 with a transparent ground; the shapes below use these pixel
    // coordinates and Tlogo_image scales the result.
    QImage img(120, 80, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    switch (i) {
    case 0: { // a disc sending three wave fronts
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(8, 20, 40, 40));
        p.setBrush(Qt::NoBrush);
        for (int k = 0; k < 3; ++k) {
            p.setPen(QPen(c, 4 - k));
            const double r = 30 + 14 * k;
            // Qt counts arc angles in sixteenths of a degree, so this spans 90 degrees centred on
            // the right-hand side. The radii are 30, 44 and 58 around the disc's centre (28, 40),
            // with pens 4, 3 and 2 wide.
            p.drawArc(QRectF(28 - r, 40 - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
        }
        break;
    }
    case 1: { // a decaying burst on a rounded tile
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(4, 8, 112, 64), 14, 14);
        QPainterPath burst;
        burst.moveTo(12, 40);
        for (int x = 0; x <= 96; ++x) {
            // The amplitude falls from 22 at x = 0 to about 8 at x = 30 and below 1 at x = 96, so
            // the curve stays inside the tile, which reaches from y = 8 to 72.
            const double a = 22 * std::exp(-x / 30.0);
            burst.lineTo(12 + x, 40 - a * std::sin(x / 3.0));
        }
        p.setPen(QPen(Qt::white, 3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(burst);
        break;
    }
    case 2: { // a probe head and its beam
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(6, 24, 26, 32), 4, 4);
        QPainterPath beam;
        beam.moveTo(32, 30);
        beam.lineTo(114, 12);
        beam.lineTo(114, 68);
        beam.lineTo(32, 50);
        beam.closeSubpath();
        // The same colour at alpha 110 of 255 lets the ground show through the beam, which widens
        // from 20 to 56 pixels.
        p.setBrush(QColor(c.red(), c.green(), c.blue(), 110));
        p.drawPath(beam);
        break;
    }
    default: { // echoes of an A-scan
        p.setPen(QPen(c, 2));
        p.drawLine(QPointF(6, 70), QPointF(114, 70));
        // Bar heights above the base line at y = 70. Bars are 9 wide at a pitch of 17, so the
        // sixth ends at x = 106, before the line's end at 114.
        const double heights[] = {56, 20, 38, 12, 26, 8};
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        for (int k = 0; k < 6; ++k)
            p.drawRect(QRectF(12 + 17 * k, 70 - heights[k], 9, heights[k]));
        break;
    }
    }
    // The painter has to let go of the image before it is converted.
    p.end();
    return QPixmap::fromImage(img);
}

// ---- o_about

void o_about::get_info()
{
    const QString exe = oreg_env().file_name;
    const auto value = [&](const char* key) { return oversion.get_file_info(exe, QString::fromLatin1(key)); };
    const QDateTime dt = program_file_datetime();
    filedate = dt.isValid() ? about_date_text(dt.date()) : QString();
    filetime = dt.isValid() ? about_time_text(dt.time()) : QString();
    FileDescription = value("FileDescription");
    ProductName = value("ProductName");
    ProductVersion = value("ProductVersion");
    CompanyName = value("CompanyName");
    InternalName = value("InternalName");
    LegalCopyright = value("LegalCopyright");
    OriginalFilename = value("OriginalFilename");
    FileVersion = get_fileversion();
}

QString o_about::get_fileversion() const
{
    // Reads the version again instead of using the FileVersion member, so it also works before
    // get_info has run. With no program file the date is invalid and just the version part
    // remains.
    const QString s = oversion.get_file_info(oreg_env().file_name, QStringLiteral("FileVersion"));
    return compose_version_line(s, program_file_datetime().date());
}

int o_about::logo_nr()
{
    // firma_nr is a writable global, so it is checked at each use; callers can index the
    // four-entry tables with the result.
    if (firma_nr >= about_branding_count)
        firma_nr = 0;
    return firma_nr;
}

QPixmap o_about::logo_bmp32()
{
    Tf_about* box = about_box();
    if (!box)
        return {};
    return box->logo_list[static_cast<std::size_t>(logo_nr())];
}

void o_about::show()
{
    Tf_about* box = about_box();
    if (!box)
        return;
    // The strings and the source must be in place before the runner starts, because the show event
    // reads them through source.
    get_info();
    box->source = this;
    Tf_about::modal_runner(box);
}

Tf_about* about_box()
{
    // Returns the existing box, or null when no QApplication runs, since a widget cannot be built
    // without one.
    if (f_about || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return f_about;
    f_about = new Tf_about(nullptr);
    // Owned by the application: freed when its event loop ends.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, f_about, [] { delete f_about; });
    return f_about;
}

// ---- Tlogo_image

Tlogo_image::Tlogo_image(QWidget* parent) : QWidget(parent) {}

void Tlogo_image::set_pixmap(const QPixmap& pm)
{
    fpixmap = pm;
    update();
}

void Tlogo_image::paintEvent(QPaintEvent*)
{
    if (fpixmap.isNull() || width() <= 0 || height() <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The largest size with the picture's proportions that fits: a 120 x 80 logo in a 300 x 90
    // widget becomes 135 x 90, starting at x = 82.
    const QSize s = fpixmap.size().scaled(size(), Qt::KeepAspectRatio);
    p.drawPixmap(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s), fpixmap);
}

void Tlogo_image::mousePressEvent(QMouseEvent* e)
{
    emit OnMouseDown(e->button(), e->modifiers());
    QWidget::mousePressEvent(e);
}

// ---- Tf_about

Tf_about::Tf_about(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), source(oabout)
{
    setObjectName(QStringLiteral("f_about"));
    setWindowTitle(QStringLiteral("Info"));
    setModal(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    // Clears the global however the box is destroyed, so about_box builds a new one instead of
    // returning a dangling pointer.
    connect(this, &QObject::destroyed, [] { f_about = nullptr; });

    auto* lay = new QVBoxLayout(this);

    Fp_infos = group(this, "Fp_infos");
    auto* il = new QVBoxLayout(Fp_infos);
    fp_produkt = info_line(Fp_infos, "fp_produkt", il);
    QFont big = fp_produkt->font();
    big.setBold(true);
    big.setPointSize(14);
    fp_produkt->setFont(big);
    fp_produkt->setMinimumHeight(30);
    fp_fileversion = info_line(Fp_infos, "fp_fileversion", il);
    fp_fileversion->setCursor(Qt::PointingHandCursor);
    fp_description = info_line(Fp_infos, "fp_description", il);
    fp_zeit = info_line(Fp_infos, "fp_zeit", il);
    lay->addWidget(Fp_infos);
    connect(fp_fileversion, &sonavix::TFlatPanel::OnClick, this, [this](QObject*) { koennerclick(); });

    FP_firma = group(this, "FP_firma");
    auto* fl = new QVBoxLayout(FP_firma);
    p_logo = group(FP_firma, "p_logo");
    p_logo->setFixedHeight(90);
    auto* ll = new QVBoxLayout(p_logo);
    ll->setContentsMargins(0, 0, 0, 0);
    im_logo = new Tlogo_image(p_logo);
    im_logo->setObjectName(QStringLiteral("im_logo"));
    ll->addWidget(im_logo);
    fl->addWidget(p_logo);
    sv_firma = new Tsv(FP_firma);
    sv_firma->setObjectName(QStringLiteral("sv_firma"));
    sv_firma->set_proz(100);
    sv_firma->set_l2_visible(false);
    sv_firma->set_l0_color(sonavix::clWhite);
    sv_firma->set_BevelOuter(sonavix::vcl::bvNone);
    sv_firma->freg_read = m_anaus::aus;
    sv_firma->freg_write = m_anaus::aus;
    QFont ff = sv_firma->font();
    ff.setBold(true);
    ff.setPointSize(12);
    sv_firma->setFont(ff);
    fl->addWidget(sv_firma);
    lay->addWidget(FP_firma);
    connect(im_logo, &Tlogo_image::OnMouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers m) { im_logoMouseDown(b, m); });

    p_adressen = group(this, "p_adressen");
    auto* al = new QVBoxLayout(p_adressen);
    for (std::size_t k = 0; k < fp_addr.size(); ++k)
        fp_addr[k] = address_line(p_adressen, QStringLiteral("fp_addr%1").arg(k + 1), al);
    fp_phone = address_line(p_adressen, QStringLiteral("fp_phone"), al);
    fp_fax = address_line(p_adressen, QStringLiteral("fp_fax"), al);
    fp_email = address_line(p_adressen, QStringLiteral("fp_email"), al);
    fp_web = address_line(p_adressen, QStringLiteral("fp_web"), al);
    // QLabel has no click signal, so the two contact links send their mouse events through
    // eventFilter.
    for (QLabel* l : {fp_email, fp_web}) {
        QFont u = l->font();
        u.setUnderline(true);
        l->setFont(u);
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), p_adressen);
    ok->setObjectName(QStringLiteral("bsw_close"));
    connect(ok, &QPushButton::clicked, this, [this] { bsw_closeClick(); });
    bsw_close = ok;
    al->addWidget(ok, 0, Qt::AlignRight);
    lay->addWidget(p_adressen);

    // The logos are drawn once here, before anything can call apply_branding or logo_bmp32, which
    // read them from this list.
    for (int i = 0; i < about_branding_count; ++i)
        logo_list[static_cast<std::size_t>(i)] = draw_about_logo(i);
    setFixedWidth(350);
}

void Tf_about::apply_branding(int i)
{
    if (i < 0 || i > static_cast<int>(logo_list.size()) - 1)
        i = 0;
    const about_branding& b = about_brandings()[static_cast<std::size_t>(i)];
    im_logo->set_pixmap(logo_list[static_cast<std::size_t>(i)]);
    // Stores the checked index, so the choice lasts for the next showing and logo_nr returns it.
    firma_nr = static_cast<std::uint8_t>(i);
    sv_firma->set_l0_text(b.company);
    sv_firma->setFixedHeight(i == 0 || i == 3 ? 80 : 60);
    for (std::size_t k = 0; k < 3; ++k)
        fp_addr[k]->setText(b.address[k]);
    // A branding has three address lines and the box five labels, so the last two stay hidden.
    fp_addr[3]->hide();
    fp_addr[4]->hide();
    fp_phone->setText(b.phone);
    fp_fax->setText(b.fax);
    fp_email->setText(b.email);
    fp_web->setText(b.web);
    for (QLabel* l : {fp_phone, fp_fax, fp_email, fp_web})
        l->setVisible(!l->text().isEmpty());
}

void Tf_about::FormShow()
{
    const o_about& o = source ? *source : *oabout;
    apply_branding(oabout->logo_nr());
    fp_produkt->set_Caption(o.ProductName);
    fp_description->set_Caption(o.FileDescription);
    fp_zeit->set_Caption(o.filedate.isEmpty() ? QString() : o.filedate + QStringLiteral(" / ") + o.filetime);
    fp_fileversion->set_Caption(QStringLiteral("Software Version :  ") + o.get_fileversion());
    fp_description->setVisible(!fp_description->Caption().isEmpty());
    fp_zeit->setVisible(!fp_zeit->Caption().isEmpty());
    // Italics on the version line show that the expert mode is on.
    QFont f = fp_fileversion->font();
    f.setItalic(koenner);
    fp_fileversion->setFont(f);
    fp_fileversion->update();
    adjustSize();
    raise();
    activateWindow();
}

void Tf_about::showEvent(QShowEvent* e)
{
    // Filling comes first because adjustSize may change the height, and centring needs the final
    // size. A 350 x 400 box on a free area of 1920 x 1040 at the origin moves to (785, 320).
    FormShow();
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    QDialog::showEvent(e);
}

void Tf_about::koennerclick()
{
    // The flag is not a member of the box; FormShow runs again to bring the font in line with it.
    koenner = !koenner;
    FormShow();
}

void Tf_about::im_logoMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift)
{
    // Going past the last logo wraps: 3 + 1 = 4 is out of range and apply_branding turns it into
    // 0.
    if (button == Qt::RightButton && (shift & Qt::ControlModifier) && koenner)
        apply_branding(oabout->logo_nr() + 1);
}

void Tf_about::fp_webClick()
{
    if (!fp_web->text().isEmpty())
        open_address(QStringLiteral("http://") + fp_web->text());
}

void Tf_about::fp_emailClick()
{
    if (!fp_email->text().isEmpty())
        open_address(QStringLiteral("mailto:") + fp_email->text());
}

// Closing ends exec but only hides the box, which is kept for the next showing.
void Tf_about::bsw_closeClick() { close(); }

bool Tf_about::eventFilter(QObject* o, QEvent* e)
{
    // The type test must come first, as the cast holds only for mouse events. Returning true
    // consumes the release; other events go on to the base class.
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        if (o == fp_web) {
            fp_webClick();
            return true;
        }
        if (o == fp_email) {
            fp_emailClick();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}
