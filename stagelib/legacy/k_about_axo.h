#pragma once
// The stage library's about box, shown by its stage move-test window: product line, version
// line, description and file date, and one of three brandings (logo, company name and an
// address block of its own). A double click on the version line switches the expert mode
// and closes the box; Ctrl + right click on the company name steps the branding while the
// expert mode is on.
#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QUrl>

#include <array>
#include <cstdint>
#include <functional>

class QLabel;

namespace sonavix {
class TFlatPanel;
}

namespace axo {

class Tsv;

// Version strings of the host program as the library's settings environment gives them.
class o_about {
public:
    QString FileDescription;
    QString FileVersion;
    QString filedate;
    QString filetime;
    QString ProductName;
    QString ProductVersion;
    QString CompanyName;
    QString InternalName;
    QString LegalCopyright;
    QString OriginalFilename;

    // Fills the fields from the program file's version strings and date.
    void get_info();
    // The stored file version, as it is.
    QString get_fileversion() const;
    // The branding index: firma_nr when it is 0 .. 2, else firma_nr is reset to 0 first.
    int logo_nr();
    // Creates the box when needed, fills it and shows it modally.
    void show();
};

// One branding: logo colour, company name and address block.
struct branding {
    QString company;
    std::array<QString, 3> address;
    QString phone;
    QString fax;
    QString email;
    QString web;
};
constexpr int branding_count = 3;
const std::array<branding, branding_count>& brandings();

class Tf_about : public QDialog {
    Q_OBJECT

public:
    explicit Tf_about(QWidget* owner = nullptr);

    // Fills the box from oabout; the version line is italic while the expert mode is on.
    void FormShow();
    // Branding i (0 when beyond the last): logo, company name and its address block.
    void apply_branding(int i);
    // Double click on the version line.
    void koennerclick();
    // Mouse press on the company name.
    void sv_firmaMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift);
    void fp_webClick(int nr);
    void fp_emailClick(int nr);

    sonavix::TFlatPanel* Fp_infos;
    sonavix::TFlatPanel* fp_produkt;
    sonavix::TFlatPanel* fp_fileversion;
    sonavix::TFlatPanel* fp_description;
    sonavix::TFlatPanel* fp_zeit;
    sonavix::TFlatPanel* FP_firma;
    QLabel* im_logo;
    Tsv* sv_firma;
    std::array<sonavix::TFlatPanel*, branding_count> p_adresse{};
    std::array<QLabel*, branding_count> fp_email{};
    std::array<QLabel*, branding_count> fp_web{};
    QWidget* bsw_close;
    std::array<QPixmap, branding_count> logo_list;

    // Opens a web or mail address; the desktop's opener unless a test replaced it.
    static std::function<void(const QUrl&)> open_address;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
};

extern o_about* oabout;
extern Tf_about* f_about;
// The branding index, 0 at start.
extern std::uint8_t firma_nr;

// Library start: the version object and the box (the box only when a QApplication exists).
void about_init();
// Library end: frees the box.
void about_final();

} // namespace axo
