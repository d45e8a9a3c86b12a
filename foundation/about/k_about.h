#pragma once
// The about box: version strings and date of the program file, the composed version line, and
// one of four brandings (logo, company name, address and contact lines). A click on the version
// line switches the expert mode; Ctrl + right click on the logo steps the branding while the
// expert mode is on.
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QTime>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class QLabel;
class Tsv;

namespace sonavix {
class TFlatPanel;
}

// Version strings and date of the running program (oreg_env() names it and holds its strings).
class o_about {
public:
    QString FileDescription;
    QString FileVersion; // the composed version line
    QString filedate;    // local date text of the program file, empty without a date
    QString filetime;
    QString ProductName;
    QString ProductVersion;
    QString CompanyName;
    QString InternalName;
    QString LegalCopyright;
    QString OriginalFilename;

    void get_info();
    // File version's first two numbers + the file date (see compose_version_line).
    QString get_fileversion() const;
    // The branding index: firma_nr when 0 .. 3, else firma_nr is reset to 0 first.
    int logo_nr();
    // Logo of the current branding; creates the box when needed. Null without a GUI.
    QPixmap logo_bmp32();
    // Creates the box when needed, fills it from this object and shows it modally.
    void show();
};

// "2.3.0.1" dated 2015-06-09 gives "2.3.15.6.9": the version up to its second point, then
// year - 2000, month and day. An invalid date adds no date part.
QString compose_version_line(const QString& file_version, const QDate& date);

// Last-write time of the program file; invalid when the file cannot be found.
QDateTime program_file_datetime();

// Date and time as the program shows them: the locale's short date, its long time without a
// time-zone part.
QString about_date_text(const QDate& d);
QString about_time_text(const QTime& t);

// One branding's texts; a branding without phone, fax or e-mail leaves them empty.
struct about_branding {
    QString company;
    std::array<QString, 3> address;
    QString phone;
    QString fax;
    QString email;
    QString web;
};
constexpr int about_branding_count = 4;
const std::array<about_branding, about_branding_count>& about_brandings();
// Logo i (0 .. 3), drawn in code.
QPixmap draw_about_logo(int i);

// A picture scaled to fit its widget, keeping its proportions, centred.
class Tlogo_image : public QWidget {
    Q_OBJECT

public:
    explicit Tlogo_image(QWidget* parent = nullptr);
    void set_pixmap(const QPixmap& pm);
    const QPixmap& pixmap() const { return fpixmap; }

signals:
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    QPixmap fpixmap;
};

class Tf_about : public QDialog {
    Q_OBJECT

public:
    explicit Tf_about(QWidget* owner = nullptr);

    // Fills the box from its source object; run every time the box is shown.
    void FormShow();
    // Branding i (0 when beyond the last logo): logo, company name, address and contact lines.
    void apply_branding(int i);
    // Click on the version line.
    void koennerclick();
    void im_logoMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift);
    void fp_webClick();
    void fp_emailClick();
    void bsw_closeClick();

    sonavix::TFlatPanel* Fp_infos;
    sonavix::TFlatPanel* fp_produkt;
    sonavix::TFlatPanel* fp_fileversion;
    sonavix::TFlatPanel* fp_description;
    sonavix::TFlatPanel* fp_zeit;
    sonavix::TFlatPanel* FP_firma;
    sonavix::TFlatPanel* p_logo;
    Tlogo_image* im_logo;
    Tsv* sv_firma;
    sonavix::TFlatPanel* p_adressen;
    std::array<QLabel*, 5> fp_addr{}; // fp_addr1 .. fp_addr5
    QLabel* fp_phone;
    QLabel* fp_fax;
    QLabel* fp_email;
    QLabel* fp_web;
    QWidget* bsw_close;
    std::array<QPixmap, about_branding_count> logo_list;

    // The object whose strings the box shows (the one that showed it last).
    o_about* source;

    // Runs the box modally; tests install a runner that does not block.
    static std::function<int(QDialog*)> modal_runner;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
};

extern o_about* oabout;
// The box, created on first use; null before and after it was freed.
extern Tf_about* f_about;
// The branding index, 0 at start.
extern std::uint8_t firma_nr;

// The box, created when it does not exist yet and a GUI application runs; null otherwise.
Tf_about* about_box();
