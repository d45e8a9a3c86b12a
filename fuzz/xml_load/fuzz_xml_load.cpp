// Arbitrary bytes as a setup file: parsed, checked and loaded onto a small form that has a
// property of every kind, then saved again from whatever the load set.
#include "foundation/xml/k_XMLSerialize.h"
#include "foundation/xml/k_collection.h"
#include "foundation/xml/k_owner.h"
#include "foundation/xml/k_xmlser.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <cstddef>
#include <cstdint>

// Stands behind TBox's Part property, which hands out a pointer and has no setter: the object
// stays the same one throughout and just its two members can change.
class TPart : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Size MEMBER Size)
    Q_PROPERTY(double Scale MEMBER Scale)
public:
    int Size = 0;
    double Scale = 0;
};

class TZone : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(double Start MEMBER Start)
    Q_PROPERTY(int Color MEMBER Color)
public:
    double Start = 0;
    int Color = 0;
};

// The form's widget type, used at every level of the test tree. Its properties cover plain
// members, getter and setter pairs, an enum, flags, a nested object, a link to another object, a
// collection and images.
class TBox : public QWidget {
    Q_OBJECT
public:
    enum TKind { kOne, kTwo, kThree };
    Q_ENUM(TKind)
    enum TOption { opA = 1, opB = 2, opC = 4 };
    Q_DECLARE_FLAGS(TOptions, TOption)
    Q_FLAG(TOptions)

private:
    Q_PROPERTY(QString Name READ objectName WRITE setObjectName)
    Q_PROPERTY(int Left READ left WRITE set_left)
    Q_PROPERTY(bool Visible READ visible WRITE set_visible)
    Q_PROPERTY(int Color MEMBER Color)
    Q_PROPERTY(uint Mask MEMBER Mask)
    Q_PROPERTY(short Small MEMBER Small)
    Q_PROPERTY(TKind Kind MEMBER Kind)
    Q_PROPERTY(TOptions Options READ options WRITE set_options)
    Q_PROPERTY(double Gain MEMBER Gain)
    Q_PROPERTY(float Ratio MEMBER Ratio)
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(QDateTime Stamp MEMBER Stamp)
    Q_PROPERTY(qint64 Big MEMBER Big)
    Q_PROPERTY(QVariant Any MEMBER Any)
    Q_PROPERTY(TPart* Part READ part CONSTANT)
    Q_PROPERTY(QObject* Link MEMBER Link)
    Q_PROPERTY(TCollection* Zones READ zones CONSTANT)
    Q_PROPERTY(QStringList Lines MEMBER Lines)
    Q_PROPERTY(QImage Picture MEMBER Picture)
    Q_PROPERTY(QPixmap Glyph READ glyph WRITE set_glyph)
    Q_PROPERTY(int Level MEMBER Level RESET reset_level)

public:
    TBox(QWidget* parent, QObject* owner, const char* name) : QWidget(parent)
    {
        setObjectName(QString::fromLatin1(name));
        // Owner and widget parent are set separately because they can differ: in run, panel sits
        // inside frame but is owned by form.
        set_owner(this, owner);
        // Two items are in the collection before a load starts, so the load meets a list that is
        // not empty.
        for (int i = 0; i < 2; ++i) Zones_.Add(new TZone);
    }
    int left() const { return x(); }
    // The mask keeps the position within 0 to 4095 for each input: 4096 becomes 0 and -1 becomes
    // 4095.
    void set_left(int v) { move(v & 0xFFF, y()); }
    // isHidden reflects the widget's own state, so a true that was set reads back even while the
    // parent is not shown; isVisible would give false there.
    bool visible() const { return !isHidden(); }
    void set_visible(bool v) { setVisible(v); }
    TOptions options() const { return Options; }
    void set_options(TOptions v) { Options = v; }
    TPart* part() { return &Part_; }
    TCollection* zones() { return &Zones_; }
    void reset_level() { Level = 0; }
    QPixmap glyph() const { return Glyph; }
    void set_glyph(const QPixmap& v) { Glyph = v; }

    int Color = 0;
    uint Mask = 0;
    short Small = 0;
    TKind Kind = kOne;
    TOptions Options;
    double Gain = 0;
    float Ratio = 0;
    QString Caption;
    QDateTime Stamp;
    qint64 Big = 0;
    QVariant Any;
    // A plain pointer to an object held elsewhere; TBox never deletes it.
    QObject* Link = nullptr;
    QStringList Lines;
    QImage Picture;
    QPixmap Glyph;
    int Level = 0;

private:
    TPart Part_;
    TCollection Zones_;
};

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Must be set before the application object is built, since Qt picks its platform plugin in
    // that constructor. Offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets need an application object, so this one is left alive for the whole process and
    // shared by all inputs.
    new QApplication(*argc, *argv);
    // Reports would only fill the message window.
    Txmlser::report = [](const QString&, const QString&) {};
    return 0;
}

namespace {

void run(const std::uint8_t* data, std::size_t size)
{
    // The form lives on the stack and the other boxes hang below it as child widgets, so Qt
    // deletes them with it when run returns.
    TBox form(nullptr, nullptr, "f_fuzz");
    auto* frame = new TBox(&form, &form, "fr_dia");
    auto* own = new TBox(frame, frame, "ev_own");
    auto* panel = new TBox(frame, &form, "p_in");
    auto* deep = new TBox(panel, &form, "ev_deep");
    auto* other = new TBox(&form, &form, "ev_other");
    // One link points from inside frame to a box outside it, the other to a box within the same
    // frame.
    own->Link = other;
    deep->Link = own;

    // xmlser outlives this call but frame does not, so the list is cleared and filled anew for
    // each input.
    xmlser.clear_arr();
    xmlser.add_arr(frame, true);
    xmlser.load_arr_data(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
                         QStringLiteral("fuzz"));

    // Whatever the load set must save again.
    TXMLSerialize s;
    Txmlser::setup_serializer(s);
    s.SaveComponent(&form);
    (void)s.XMLBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    run(data, size);
    // Widgets post events; without a loop they would pile up from one input to the next.
    QCoreApplication::sendPostedEvents();
    return 0;
}

#include "fuzz_xml_load.moc"
