// The diagram frame's files and pictures: number formats, the .dat export, single-diagram
// setups, the save menu and printing.
#include "app/diagrams/u_dias.h"
#include "app/diagrams/ufr_dia.h"

#include "foundation/globals/bktools.h"
#include "foundation/print/bk_special.h"
#include "foundation/print/print_env.h"
#include "foundation/tools/bk_fileseam.h"
#include "foundation/tools/bk_numtext.h"
#include "foundation/ui/ui_services.h"
#include "foundation/xml/k_XMLSerialize.h"
#include "foundation/xml/k_xmlser.h"
#include "foundation/xml/xml_props.h"
#include "platform/files/whole_file.h"
#include "platform/plot/scope.h"
#include "platform/plot/waterfall.h"

#include <QCoreApplication>
#include <QApplication>
#include <QCursor>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

using namespace sonavix;

namespace {

// Mantissa digits and decimal exponent of v rounded to precision significant digits
// ("1.234e+05" -> "1234", 5). v must be finite and not 0.
void decimal_digits(double v, int precision, QString& digits, int& exp10)
{
    const QString e = QString::number(std::fabs(v), 'e', precision - 1);
    const int at = int(e.indexOf(QLatin1Char('e')));
    digits = e.left(at);
    digits.remove(QLatin1Char('.'));
    exp10 = e.mid(at + 1).toInt();
}

QString exponent_text(int exp10, int min_digits, bool plus_sign)
{
    QString d = QString::number(std::abs(exp10));
    while (d.size() < min_digits)
        d.prepend(QLatin1Char('0'));
    return QStringLiteral("E") + (exp10 < 0 ? QStringLiteral("-") : plus_sign ? QStringLiteral("+") : QString()) + d;
}

QString general_text(double v, int precision, int digits)
{
    if (v == 0)
        return QStringLiteral("0");
    QString m;
    int e = 0;
    decimal_digits(v, precision, m, e);
    while (m.size() > 1 && m.endsWith(QLatin1Char('0')))
        m.chop(1);
    const QString sign = v < 0 ? QStringLiteral("-") : QString();
    if (e >= precision || e < -5) {
        QString s = m.left(1);
        if (m.size() > 1)
            s += QLatin1Char('.') + m.mid(1);
        return sign + s + exponent_text(e, digits, false);
    }
    QString s;
    if (e < 0)
        s = QStringLiteral("0.") + QString(-e - 1, QLatin1Char('0')) + m;
    else if (m.size() > e + 1)
        s = m.left(e + 1) + QLatin1Char('.') + m.mid(e + 1);
    else
        s = m + QString(e + 1 - m.size(), QLatin1Char('0'));
    return sign + s;
}

QString with_locale_point(QString s)
{
    const QChar dp = locale_decimal_point();
    if (dp != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), dp);
    return s;
}

// The program's main window, found by its class so this unit needs no window header.
QWidget* main_window()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("Tf_main"))
            return w;
    return nullptr;
}

} // namespace

std::function<void(const QImage&)> dia_print_image = print_image;
std::function<void(QToolBar*)> dia_fill_infobar;
std::function<int(int)> dia_switch_scheme = [](int) { return -1; };

QString float_to_strf(double value, TFloatFormat format, int precision, int digits)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    precision = std::clamp(precision, 1, 17);
    digits = std::clamp(digits, 0, 18);
    switch (format) {
    case TFloatFormat::ffGeneral:
        return with_locale_point(general_text(value, precision, digits));
    case TFloatFormat::ffExponent: {
        QString m;
        int e = 0;
        if (value == 0) {
            m = QString(precision, QLatin1Char('0'));
        } else {
            decimal_digits(value, precision, m, e);
        }
        QString s = (value < 0 ? QStringLiteral("-") : QString()) + m.left(1);
        if (precision > 1)
            s += QLatin1Char('.') + m.mid(1);
        return with_locale_point(s + exponent_text(e, digits, true));
    }
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
    case TFloatFormat::ffCurrency:
        break;
    }
    // Fixed: rounded to precision significant digits first; too many integer digits for the
    // precision give the general format.
    if (value == 0)
        return with_locale_point(QString::number(0.0, 'f', digits));
    QString m;
    int e = 0;
    decimal_digits(value, precision, m, e);
    if (e + 1 > precision)
        return with_locale_point(general_text(value, precision, digits));
    const QString sci = m.left(1) + QLatin1Char('.') + m.mid(1) + QLatin1Char('e') + QString::number(e);
    const double rounded = sci.toDouble();
    QString s = QString::number(rounded, 'f', digits);
    if (value < 0 && std::any_of(s.begin(), s.end(), [](QChar c) { return c >= u'1' && c <= u'9'; }))
        s.prepend(QLatin1Char('-'));
    return with_locale_point(s);
}

bool dia_replace_file(const QString& target, const std::function<bool(const QString& tmp)>& write)
{
    const QFileInfo fi(target);
    const QString final_name = fi.absoluteFilePath();
    if (write_denied(final_name))
        return false;
    QTemporaryFile t(fi.absolutePath() + QLatin1Char('/') + fi.fileName() + QStringLiteral(".XXXXXX.tmp"));
    t.setAutoRemove(false);
    if (!t.open())
        return false;
    const QString tmp = t.fileName();
    t.close();
    bool ok = !write_denied(tmp) && write(tmp);
    if (ok) {
        // A new file gets the usual permissions, a replaced one keeps its own.
        const QFileDevice::Permissions perms =
            fi.exists() ? QFile::permissions(final_name)
                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        QFile::setPermissions(tmp, perms);
        ok = std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(final_name).constData()) == 0;
    }
    if (!ok)
        QFile::remove(tmp);
    return ok;
}

bool dia_append_text(const QString& file, const QString& text)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = text.toLatin1();
    bool ok = f.write(bytes) == bytes.size();
    ok = f.flush() && ok;
    f.close();
    return ok && f.error() == QFileDevice::NoError;
}

QString dia_default_ext(const QString& dat, const QString& ext)
{
    return QFileInfo(dat).fileName().contains(QLatin1Char('.')) ? dat : dat + QLatin1Char('.') + ext;
}

void dia_report_save(bool ok, const QString& name, const QString& why)
{
    const QString text = ok ? QStringLiteral("OK, data saved to: ") + name
                            : QStringLiteral("Error saving datat to: ") + name +
                                  (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
    ui().message(QString(), text, ok ? MsgKind::Plain : MsgKind::Error);
}

void dia_route_picture_messages()
{
    set_picture_save_failed(
        [](QWidget*, const QString& text) { ui().message(QStringLiteral("Save picture"), text, MsgKind::Error); });
}

bool dia_params_bytes(QByteArray& out, QString& why)
{
    // The definitions window writes its block as a file: written aside, then taken whole.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        why = QStringLiteral("no temporary folder for the parameters: ") + scratch.errorString();
        return false;
    }
    const QString file = scratch.filePath(QStringLiteral("params.para"));
    if (!dia_save_params(file)) {
        why = QStringLiteral("the measuring parameters could not be written");
        return false;
    }
    QFile f(file);
    if (!QFileInfo::exists(file)) {
        out.clear(); // no definitions window: no block
        return true;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        why = f.errorString();
        return false;
    }
    out = f.readAll();
    return true;
}

// ---- .dat export ----

bool Tfr_dia::save_diadata(const QString& dat)
{
    const QString name = dia_default_ext(dat, QStringLiteral("dat"));
    bool ok = false;
    QString why;
    try {
        ScopeChannels* ch = Scope->Channels();
        const int taken = std::min(ch->Count(), scope_min_items);
        const int rows = taken > 0 ? ch->Items(0)->Count() : 0;
        if (rows == 0) {
            ui().message(QString(), QStringLiteral("No data, nothing saved to: ") + name, MsgKind::Plain);
            return false;
        }
        const QString tab = QStringLiteral("\t");
        const QString crlf = QStringLiteral("\r\n");
        auto num = [](double v) { return float_to_strf(v, TFloatFormat::ffExponent, 4, 2); };
        QList<const ScopeChannel*> cols;
        for (int i = 0; i < taken; ++i)
            if (ch->Items(i)->Visible())
                cols << ch->Items(i);
        QString text = Scope->XAxis()->Label() + tab;
        for (const ScopeChannel* c : cols)
            text += c->Name() + tab;
        text += crlf;
        const std::vector<double>& x = ch->Items(0)->XData();
        for (int r = 0; r < rows; ++r) {
            text += num(x[std::size_t(r)]) + tab;
            for (const ScopeChannel* c : cols)
                text += num(r < c->Count() ? c->YData()[std::size_t(r)] : 0.0) + tab;
            text += crlf;
        }
        QByteArray bytes;
        ok = dia_params_bytes(bytes, why) && write_whole(name, bytes + text.toLatin1(), &why);
    } catch (const std::bad_alloc&) {
        ok = false;
        why = QStringLiteral("out of memory");
    } catch (...) {
        ok = false;
    }
    dia_report_save(ok, name, why);
    return ok;
}

// ---- single-diagram setups ----

namespace {

// The <property> of that name among a <class> element's properties; null when none.
QDomElement setup_property(const QDomElement& cls, const QString& name)
{
    for (QDomElement p = cls.firstChildElement(QStringLiteral("properties")).firstChildElement(); !p.isNull();
         p = p.nextSiblingElement())
        if (p.attribute(QStringLiteral("name")).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return p;
    return {};
}

// The frame's own component of that name in a setup; null when none.
QDomElement setup_component(const QDomElement& frame, const QString& name)
{
    for (QDomElement c = frame.firstChildElement(QStringLiteral("components")).firstChildElement(QStringLiteral("class"));
         !c.isNull(); c = c.nextSiblingElement(QStringLiteral("class")))
        if (c.attribute(QStringLiteral("name")).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

} // namespace

bool Tfr_dia::save_setup(const QString& file) { return xmlser.Save_comp(this, file, true) == 0; }

bool Tfr_dia::load_setup(const QString& file)
{
    // A setup carries how a diagram looks, never where it lives: the frame keeps its place
    // in its own page whichever diagram the setup was saved from, and a setup of another kind
    // of diagram is refused.
    const QString name = QFileInfo(file).suffix().isEmpty() ? file + QStringLiteral(".xml") : file;
    QFile f(name);
    TXMLSerialize xml;
    Txmlser::setup_serializer(xml);
    if (!f.open(QIODevice::ReadOnly) || f.size() > 64LL * 1024 * 1024 || !xml.setXMLBytes(f.readAll()))
        return xmlser.load_comp(this, file) == 0; // missing or unreadable: said there
    QDomDocument& doc = xml.XMLData();
    QDomElement frame = doc.documentElement().firstChildElement(QStringLiteral("class"));
    const QString kind = xmlprops::class_name_of(this);
    if (frame.isNull() || frame.attribute(QStringLiteral("classname")).compare(kind, Qt::CaseInsensitive) != 0) {
        Txmlser::report(QStringLiteral("Setup file"),
                        name + QStringLiteral("\ris the setup of another kind of diagram\rnot loaded"));
        return false;
    }
    frame.setAttribute(QStringLiteral("name"), objectName());
    // Depth runs down the upright diagrams and along the others: the axes and cursors of a
    // diagram turned the other way would swap the roles of depth and amplitude here, so only
    // the rest of its look is taken.
    QDomElement scope = setup_component(frame, Scope->objectName());
    if (!scope.isNull()) {
        const QDomElement y = setup_property(scope, QStringLiteral("YAxis")).firstChildElement(QStringLiteral("class"));
        const bool upright =
            setup_property(y, QStringLiteral("Reversed")).text().trimmed().compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0;
        if (upright != Scope->YAxis()->Reversed()) {
            for (const QString& part : {QStringLiteral("XAxis"), QStringLiteral("YAxis"), QStringLiteral("Cursors")})
                if (QDomElement p = setup_property(scope, part); !p.isNull())
                    p.parentNode().removeChild(p);
            Txmlser::report(QStringLiteral("Setup file"),
                            name + QStringLiteral("\ris the setup of a diagram turned the other way\r"
                                                  "its axes and cursors were not loaded"));
        }
    }
    const QDomElement props = frame.firstChildElement(QStringLiteral("properties"));
    static const QStringList place = {QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Width"),
                                      QStringLiteral("Height"), QStringLiteral("Visible")};
    for (QDomElement p = props.firstChildElement(); !p.isNull();) {
        const QDomElement next = p.nextSiblingElement();
        if (place.contains(p.attribute(QStringLiteral("name")).trimmed(), Qt::CaseInsensitive))
            frame.firstChildElement(QStringLiteral("properties")).removeChild(p);
        p = next;
    }
    // No control of the setup is put anywhere else.
    const QDomNodeList all = doc.elementsByTagName(QStringLiteral("property"));
    std::vector<QDomElement> parents;
    for (int i = 0; i < all.size(); ++i) {
        const QDomElement p = all.at(i).toElement();
        if (p.attribute(QStringLiteral("name")).trimmed().compare(QStringLiteral("Parent"), Qt::CaseInsensitive) == 0)
            parents.push_back(p);
    }
    for (QDomElement& p : parents)
        p.parentNode().removeChild(p);
    xmlser.clear_arr();
    xmlser.add_arr(this, true);
    return xmlser.load_arr_data(xml.XMLBytes(), name) == 0;
}

void Tfr_dia::savediagramsettings1Click(QObject*)
{
    TSharedFileDialog* d = dia_save_dialog();
    d->Filter = QStringLiteral("all (*.*)|*.*|dia setup (*.diaxml)|*.diaxml");
    d->FilterIndex = 2;
    if (run_dialog_use(d, QStringLiteral("save diagram settings"), dia_setup_folder(),
                       Scope->Title()->Text() + QStringLiteral(".diaxml"))
            .isEmpty())
        return;
    // A message box: a message in the message window goes with the next measurement.
    xml_reports reports;
    if (!save_setup(d->FileName) && !reports.text().isEmpty())
        ui().message(QString(), reports.text(), MsgKind::Error);
}

void Tfr_dia::loaddiagramseetings1Click(QObject*)
{
    TSharedFileDialog* d = dia_open_dialog();
    d->Filter = QStringLiteral("all (*.*)|*.*|dia setup (*.diaxml)|*.diaxml");
    d->FilterIndex = 2;
    if (run_dialog_use(d, QStringLiteral("load diagram seetings"), dia_setup_folder(),
                       Scope->Title()->Text() + QStringLiteral(".diaxml"))
            .isEmpty())
        return;
    // Told in a box: the measuring cycle closes the message window with its next frame.
    xml_reports reports;
    const bool loaded = load_setup(d->FileName);
    if (loaded)
        set_diatitles();
    if (const QString said = reports.text(); !said.isEmpty())
        ui().message(QStringLiteral("Setup file"), said, loaded ? MsgKind::Warning : MsgKind::Error);
}

// ---- save menu ----

void Tfr_dia::ScopeToolBarButtonsSaveClick(QObject*, bool& Handled)
{
    const bool picture = save_picture_pending;
    save_picture_pending = false;
    if (picture)
        return;
    Handled = true;
    Pop_save->popup(QCursor::pos());
}

void Tfr_dia::m_savepictureClick(QObject*)
{
    save_picture_pending = true;
    Scope->ToolBar()->Buttons()->Save()->click();
}

void Tfr_dia::m_savedataClick(QObject*)
{
    TSharedFileDialog* d = dia_save_dialog();
    d->FilterIndex = 1;
    if (!run_dialog_use(d, QStringLiteral("save data"), dia_data_folder(), QString()).isEmpty())
        save_diadata(d->FileName);
}

// ---- printing ----

QImage dia_frame_bitmap(QWidget* frame, double scale)
{
    vcl::realign(frame);
    scale = std::max(scale, 1.0);
    QImage img(QSize(int(std::lround(frame->width() * scale)), int(std::lround(frame->height() * scale))),
               QImage::Format_RGB32);
    img.setDevicePixelRatio(scale);
    img.fill(Qt::white);
    frame->render(&img);
    return img;
}

std::vector<QRect> dia_infobar_layout(const QStringList& texts, const QFontMetrics& fm, int width)
{
    constexpr int pad = 6;
    const int line = fm.height() + 8;
    std::vector<QRect> out;
    int x = 0, y = 0, row_height = 0;
    for (const QString& t : texts) {
        // A text wider than the bar wraps at its blanks on a row of its own.
        const int inner = std::max(1, width - 2 * pad);
        const int wide = fm.horizontalAdvance(t) + 2 * pad + 2;
        QSize cell(wide, line);
        if (wide > width)
            cell = QSize(width, fm.boundingRect(QRect(0, 0, inner, 100000), Qt::TextWordWrap, t).height() + 8);
        if (x > 0 && x + cell.width() > width) {
            x = 0;
            y += row_height;
            row_height = 0;
        }
        out.emplace_back(QPoint(x, y), cell);
        x += cell.width();
        row_height = std::max(row_height, cell.height());
    }
    return out;
}

namespace {

QStringList infobar_texts(const QToolBar* bar)
{
    QStringList texts;
    for (QAction* a : bar->actions())
        if (a->isVisible() && !a->text().trimmed().isEmpty())
            texts << a->text().trimmed();
    return texts;
}

int rows_height(const std::vector<QRect>& cells)
{
    int height = 0;
    for (const QRect& r : cells)
        height = std::max(height, r.bottom() + 1);
    return height;
}

// The bar's font without hinting: its texts measure the same at the screen's pixels and at the
// finer pixels of a printed picture.
QFont infobar_font(const QToolBar* bar)
{
    QFont f = bar->font();
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Height of the rows that the bar's texts take in the width.
int infobar_height(const QToolBar* bar, int width)
{
    const QStringList texts = infobar_texts(bar);
    return texts.isEmpty() || width <= 0 ? 0
                                         : rows_height(dia_infobar_layout(texts, QFontMetrics(infobar_font(bar)), width));
}

// The information bar's texts in as many rows as the width needs, in the bar's colours: a
// row of tool buttons would hide the texts that do not fit behind its extension arrow.
QImage infobar_picture(const QToolBar* bar, int width, double scale)
{
    const QStringList texts = infobar_texts(bar);
    if (texts.isEmpty() || width <= 0)
        return {};
    const QFont font = infobar_font(bar);
    const QFontMetrics fm(font);
    const std::vector<QRect> cells = dia_infobar_layout(texts, fm, width);
    const int height = rows_height(cells);
    QImage img(QSize(int(std::lround(width * scale)), int(std::lround(height * scale))), QImage::Format_RGB32);
    img.setDevicePixelRatio(scale);
    const QPalette pal = bar->palette();
    img.fill(pal.color(QPalette::Window));
    QPainter p(&img);
    p.setFont(font);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const QRect& r = cells[i];
        const QString& t = texts[qsizetype(i)];
        p.setPen(pal.color(QPalette::Mid));
        if (r.left() > 0)
            p.drawLine(r.left(), r.top() + 3, r.left(), r.bottom() - 3);
        p.setPen(pal.color(QPalette::WindowText));
        // Only a text wider than the whole bar breaks into lines.
        const int wrap = fm.horizontalAdvance(t) + 12 > width ? int(Qt::TextWordWrap) : 0;
        p.drawText(r.adjusted(6, 4, -6, -4), Qt::AlignCenter | Qt::TextDontClip | wrap, t);
    }
    p.end();
    return img;
}

// The frame's picture with the information bar's rows below it, in device pixels.
QImage frame_with_infobar(QWidget* frame, const QToolBar* infobar, double scale)
{
    QImage body = dia_frame_bitmap(frame, scale);
    QImage bar = infobar_picture(infobar, frame->width(), scale);
    // Put together pixel for pixel.
    body.setDevicePixelRatio(1.0);
    if (bar.isNull())
        return body;
    bar.setDevicePixelRatio(1.0);
    QImage img(body.width(), body.height() + bar.height(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.drawImage(0, 0, body);
    p.drawImage(0, body.height(), bar);
    p.end();
    return img;
}

} // namespace

void dia_print_frame(QWidget* frame, QToolBar* infobar, PlotWidget* plot)
{
    if (dia_fill_infobar)
        dia_fill_infobar(infobar);
    infobar->hide();
    const bool toolbar = plot->ToolBar()->Visible();
    const bool hitpoint = plot->HitPoint()->Visible();
    plot->ToolBar()->setVisible(false);
    plot->HitPoint()->setVisible(false);
    const int scheme = dia_switch_scheme ? dia_switch_scheme(1) : -1;
    QWidget* main = main_window();
    const bool main_shown = main && main->isVisible();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    try {
        // Images are made at the printed page's resolution, so their cells print as sharp
        // blocks; curves and texts are drawn at the screen's.
        const double scale = qobject_cast<TSLWaterfall*>(plot)
                                 ? print_picture_scale(frame->size() + QSize(0, infobar_height(infobar, frame->width())))
                                 : 1.0;
        const QImage img = frame_with_infobar(frame, infobar, scale);
        if (main_shown)
            main->hide();
        if (dia_print_image)
            dia_print_image(img);
    } catch (...) {
        // Printing failed: the frame and the main window are put back all the same.
    }
    if (scheme >= 0 && dia_switch_scheme)
        dia_switch_scheme(scheme);
    plot->ToolBar()->setVisible(toolbar);
    plot->HitPoint()->setVisible(hitpoint);
    if (main_shown)
        main->show();
}

QImage Tfr_dia::print_bitmap() { return dia_frame_bitmap(this); }

void Tfr_dia::ScopeToolBarButtonsPrintClick(QObject*, bool& Handled)
{
    Handled = true;
    dia_print_frame(this, tb1, Scope);
}
