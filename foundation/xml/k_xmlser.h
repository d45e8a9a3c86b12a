#pragma once
// Txmlser: the program's entry to the XML serializer. It saves and loads forms, frames and the
// controls on them as XML setup files (diagram setups, single setups picked by the user), and
// applies the colour scheme: the colours stored in a colour file, or, without a file, the
// style's colours put in place of the system colours the controls hold.
//
// Files are written whole to a temporary file that then replaces the old one, so a failed save
// leaves the previous setups in place. A file that cannot be read, is no XML or is no setup
// file is reported in the message window and changes nothing.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

class QIODevice;
class TXMLSerialize;

struct comp_rec {
    bool selber = false;  // the listed component itself is saved or loaded too
    QPointer<QObject> comp;
};
using comp_arr = QList<comp_rec>;

class Txmlser {
public:
    int compol = 0;    // number of listed entries
    comp_arr comparr;  // kept after a call; callers clear it first
    // Colour value and the colour it is replaced by, filled by build_colour_table.
    std::array<std::pair<std::int32_t, std::int32_t>, 31> colour_table{};

    void clear_arr();
    void add_arr(QObject* acomp, bool aselber);

    // Results: 0 done; -1 (loads) the file does not exist; -2 the file could not be read or
    // written, is no XML or no setup file: reported in the message window, nothing changed.
    // ".xml" is appended to a name without extension.
    int Save_arr(const QString& afilename);
    int load_arr(const QString& afilename);
    // One component; an empty file name means the component's name.
    int Save_comp(QObject* acomp, const QString& afilename, bool aselber);
    int load_comp(QObject* acomp, const QString& afilename);
    // Colour scheme of the listed components: from the file when it exists, else the style's
    // colours (then written to the file when save is set). The file name is used as given.
    int colors_arr(const QString& afilename, bool save);
    int colors_comp(QObject* acomp, const QString& afilename, bool save);

    // load_arr on the bytes of a file already read; source names it in messages.
    int load_arr_data(const QByteArray& data, const QString& source);

    void build_colour_table();
    // Colour callback of the colour-only save: replaces a colour of the table by its resolved
    // colour; found when it did, or when the property name contains "color".
    void check_colour(QVariant& value, const QString& name, bool& found) const;

    // Where problems are reported: the message window unless replaced (title, text with "\r"
    // between lines).
    static std::function<void(const QString& title, const QString& text)> report;
    // Test seam: called with the written temporary file before it replaces the old one;
    // returning false makes the save fail at that point.
    static std::function<bool(QIODevice&)> before_commit;

    // Options of every serializer made here: string lists, collections and pictures, links,
    // sorted and indented, Parent entries, set errors ignored, no defaults reset on load.
    static void setup_serializer(TXMLSerialize& s);

private:
    template <typename F> void for_each_selected(const comp_rec& rec, F f);
    bool read_file(const QString& file, QByteArray& data, const QString& title);
    bool load_into(TXMLSerialize& s, const QByteArray& data, const QString& source, const QString& title);
    bool write_document(TXMLSerialize& s, const QString& file, const QString& title);
};

extern Txmlser xmlser;

// While it lives, what the serializer reports is collected here instead of going to the
// message window: callers that show their own progress there would cover or close it at once.
class xml_reports {
public:
    xml_reports();
    ~xml_reports();
    xml_reports(const xml_reports&) = delete;
    xml_reports& operator=(const xml_reports&) = delete;
    // The collected texts, one a file, "\r\r" between them; empty when nothing was said.
    QString text() const;

private:
    std::function<void(const QString&, const QString&)> saved_;
    QStringList texts_;
};

// The style's colour for a colour value: system colours through the application palette,
// plain colours unchanged; none without a GUI application or for an unknown system colour.
std::optional<std::int32_t> style_colour(std::int32_t colour);

// Makes the message window apply the colour scheme to itself when it is created.
void install_colour_scheme();
