/*
 * Shows the program's dialogs with Qt and decides who answers a request. ui() chooses anew on
 * every call: the unattended answerer first, then the installed services, else the one QtUi.
 * QtUi's methods hold a DialogCover for the whole call and a BoxOpen around the modal loop; boxes
 * can nest, as handlers run inside that loop, so open ones are counted and the hook waits for the
 * count to reach zero. The flags, the count and the installed pointer are plain globals without a
 * lock.
 */
#include "foundation/ui/ui_services.h"
#include "foundation/ui/bk_omess.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace sonavix {

namespace {

QWidget* dialog_parent()
{
    return QApplication::activeWindow();
}

// A dialog shown while a window that stays on top is up (the start-up message with its
// progress bar) comes above it and takes the keyboard: the user must see what is asked.
void bring_forward(QWidget& dlg)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // A message window that stepped aside for the dialog counts as up.
        const auto* m = qobject_cast<Tf_mymessage*>(w);
        const bool up = w->isVisible() || (m && m->held());
        if (w != &dlg && up && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            // Changing the flags hides a window that is already shown, so bring_forward has to run
            // before exec.
            dlg.setWindowFlag(Qt::WindowStaysOnTopHint, true);
            break;
        }
    }
    // The zero timer fires in the dialog's own event loop, once exec has shown it; raising it here
    // would come before there is a window on screen. With dlg as context the call is dropped if
    // the dialog is gone first.
    QTimer::singleShot(0, &dlg, [&dlg] {
        dlg.raise();
        dlg.activateWindow();
    });
}

QMessageBox::Icon icon_of(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Information: return QMessageBox::Information;
    case MsgKind::Warning: return QMessageBox::Warning;
    case MsgKind::Error: return QMessageBox::Critical;
    case MsgKind::Confirmation: return QMessageBox::Question;
    case MsgKind::Plain: break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonMap {
    MsgButton ours;
    QMessageBox::StandardButton qt;
};

// mb_all and mb_yes_to_all share one Qt button, so a lookup from Qt's side must also test which of
// them was asked for; if both were, the earlier row wins.
constexpr ButtonMap kButtons[] = {
    {mb_ok, QMessageBox::Ok},           {mb_cancel, QMessageBox::Cancel},
    {mb_yes, QMessageBox::Yes},         {mb_no, QMessageBox::No},
    {mb_abort, QMessageBox::Abort},     {mb_retry, QMessageBox::Retry},
    {mb_ignore, QMessageBox::Ignore},   {mb_all, QMessageBox::YesToAll},
    {mb_yes_to_all, QMessageBox::YesToAll}, {mb_no_to_all, QMessageBox::NoToAll},
    {mb_close, QMessageBox::Close},
};

// Yes and No give mb_no, Retry and Cancel give mb_cancel; a box with OK alone gives mb_ok.
MsgButton closed_answer(MsgButtons buttons)
{
    if (buttons & mb_cancel) return mb_cancel;
    if (buttons & mb_no) return mb_no;
    if (buttons & mb_abort) return mb_abort;
    return mb_ok;
}

// Gives a full path when a file is proposed, not just a folder: folder "/data" with "a.txt"
// becomes "/data/a.txt", while "/tmp/a.txt" is kept as it is and the folder ignored.
QString folder_of_request(const FileDialogRequest& r)
{
    if (r.file_name.isEmpty()) return r.folder;
    QFileInfo fi(r.file_name);
    if (fi.isAbsolute() || r.folder.isEmpty()) return r.file_name;
    return r.folder + "/" + r.file_name;
}

class QtUi final : public UiServices {
public:
    void message(const QString& title, const QString& text, MsgKind kind) override
    {
        // Declared first and so destroyed last: the message windows come back only after the box
        // is gone.
        DialogCover cover;
        QMessageBox box(icon_of(kind), title, ui_text(text), QMessageBox::Ok, dialog_parent());
        bring_forward(box);
        widen_for_title(box);
        BoxOpen open;
        box.exec();
    }

    MsgButton question(const QString& title, const QString& text, MsgButtons buttons, MsgKind kind,
                       MsgButton default_button) override
    {
        DialogCover cover;
        QMessageBox box(icon_of(kind), title, ui_text(text), QMessageBox::NoButton, dialog_parent());
        MsgButtons added = 0;
        for (const auto& b : kButtons) {
            if ((buttons & b.ours) && !(added & b.ours)) {
                // mb_all and mb_yes_to_all share a Qt button; add it once.
                if (b.qt == QMessageBox::YesToAll && (added & (mb_all | mb_yes_to_all))) continue;
                box.addButton(b.qt);
                added |= b.ours;
            }
        }
        // Without a known button the box gets OK, and the test for Ok after the lookup returns
        // mb_ok although buttons does not hold it.
        if (added == 0) box.addButton(QMessageBox::Ok);
        widen_for_title(box);
        if (default_button != mb_none) {
            for (const auto& b : kButtons)
                if (b.ours == default_button) box.setDefaultButton(b.qt);
        }
        bring_forward(box);
        int r = 0;
        {
            // The inner scope ends the BoxOpen right after exec, so the hook runs before the
            // result is turned into an answer.
            BoxOpen open;
            r = box.exec();
        }
        for (const auto& b : kButtons) {
            if (r == b.qt && (buttons & b.ours)) return b.ours;
        }
        if (r == QMessageBox::Ok) return mb_ok;
        // Reached when the result is no requested button, as after the reject() that
        // set_unattended queues.
        return closed_answer(buttons);
    }

    FileDialogAnswer open_file(const FileDialogRequest& r) override { return run(r, QFileDialog::AcceptOpen); }
    FileDialogAnswer save_file(const FileDialogRequest& r) override { return run(r, QFileDialog::AcceptSave); }

    QString select_folder(const QString& title, const QString& start, bool allow_create) override
    {
        DialogCover cover;
        QFileDialog dlg(dialog_parent(), title, start);
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly, true);
        dlg.setOption(QFileDialog::ReadOnly, !allow_create);
        bring_forward(dlg);
        bool accepted = false;
        {
            BoxOpen open;
            accepted = dlg.exec() == QDialog::Accepted;
        }
        if (!accepted || dlg.selectedFiles().isEmpty()) return {};
        return dlg.selectedFiles().first();
    }

    bool choose_colour(int& colour) override
    {
        DialogCover cover;
        // Red sits in the low byte: 0x00FF8000 opens the dialog with red 0, green 128 and blue
        // 255. Bits above the third byte are dropped when the colour is put together again.
        const QColor start(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);
        QColor c;
        {
            BoxOpen open;
            c = QColorDialog::getColor(start, dialog_parent());
        }
        if (!c.isValid()) return false;
        colour = c.red() | (c.green() << 8) | (c.blue() << 16);
        return true;
    }

    bool printer_setup(QPrinter& printer) override
    {
        DialogCover cover;
        QPrintDialog dlg(&printer, dialog_parent());
        bring_forward(dlg);
        BoxOpen open;
        return dlg.exec() == QDialog::Accepted;
    }

private:
    FileDialogAnswer run(const FileDialogRequest& r, QFileDialog::AcceptMode mode)
    {
        DialogCover cover;
        QFileDialog dlg(dialog_parent(), r.title);
        dlg.setAcceptMode(mode);
        dlg.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dlg.setOption(QFileDialog::DontConfirmOverwrite, !r.overwrite_prompt);
        const QStringList filters = qt_name_filters(r.filter);
        dlg.setNameFilters(filters);
        // The request counts from 1 and the list from 0, so index 2 selects filters.at(1). An
        // index out of range leaves the dialog's own choice.
        if (r.filter_index >= 1 && r.filter_index <= filters.size())
            dlg.selectNameFilter(filters.at(r.filter_index - 1));
        if (!r.default_ext.isEmpty()) dlg.setDefaultSuffix(r.default_ext);
        const QString start = folder_of_request(r);
        if (!r.file_name.isEmpty()) {
            dlg.setDirectory(QFileInfo(start).absolutePath());
            dlg.selectFile(QFileInfo(start).fileName());
        } else if (!start.isEmpty()) {
            dlg.setDirectory(start);
        }
        // The lambda refers to r, which outlives dlg: the dialog is local and the connection ends
        // with it.
        if (r.folder_changed)
            QObject::connect(&dlg, &QFileDialog::directoryEntered, &dlg, [&r](const QString& folder) { r.folder_changed(folder); });
        FileDialogAnswer a;
        bring_forward(dlg);
        bool accepted = false;
        {
            BoxOpen open;
            accepted = dlg.exec() == QDialog::Accepted;
        }
        if (!accepted || dlg.selectedFiles().isEmpty()) return a;
        a.accepted = true;
        a.file_name = dlg.selectedFiles().first();
        const int idx = int(filters.indexOf(dlg.selectedNameFilter()));
        a.filter_index = idx >= 0 ? idx + 1 : r.filter_index;
        return a;
    }
};

QtUi& qt_ui()
{
    static QtUi instance;
    return instance;
}

UiServices* g_installed = nullptr;
int g_open_boxes = 0;
std::function<void()> g_answered_hook;

} // namespace

DialogCover::DialogCover()
{
    Tf_mymessage::dialog_opened();
}

DialogCover::~DialogCover()
{
    Tf_mymessage::dialog_closed();
}

BoxOpen::BoxOpen() { ++g_open_boxes; }

BoxOpen::~BoxOpen()
{
    // A question (count 1) whose handler shows a message (count 2) calls the hook once, when the
    // question ends. It runs inside a destructor, so an exception leaving the hook would terminate
    // the program.
    if (--g_open_boxes == 0 && g_answered_hook) {
        // The hook may install another one.
        const std::function<void()> hook = g_answered_hook;
        hook();
    }
}

bool box_open() { return g_open_boxes > 0; }

void set_boxes_answered_hook(std::function<void()> hook) { g_answered_hook = std::move(hook); }

int title_bar_width(const QString& title, const QFont& font)
{
    // The title in the window manager's (bold, somewhat larger) font, and room for its icon
    // and buttons.
    QFont f = font;
    f.setBold(true);
    // pointSizeF() is -1 for a font sized in pixels, hence the fixed 12; a 20 point font is
    // measured at 24.
    f.setPointSizeF(f.pointSizeF() > 0 ? f.pointSizeF() * 1.2 : 12);
    return QFontMetrics(f).horizontalAdvance(title) + 160;
}

void widen_for_title(QMessageBox& box)
{
    // A short text makes a narrow box whose title the window manager cuts.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const int w = title_bar_width(box.windowTitle(), box.font());
    // An empty item of zero height in a new last row, across all columns, forces the width without
    // showing; the grid owns it.
    grid->addItem(new QSpacerItem(w, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

namespace {

bool g_unattended = false;
QStringList g_told;

class UnattendedUi final : public UiServices {
public:
    void message(const QString& title, const QString& text, MsgKind) override
    {
        // One line for each message: "a\r\nb" is told as "a / b".
        const QString said = title + QStringLiteral(": ") + ui_text(text).replace(QLatin1Char('\n'), QStringLiteral(" / "));
        g_told.append(said);
        std::fprintf(stderr, "%s\n", said.toLocal8Bit().constData());
    }
    MsgButton question(const QString& title, const QString& text, MsgButtons buttons, MsgKind kind, MsgButton) override
    {
        message(title, text, kind);
        return closed_answer(buttons);
    }
    FileDialogAnswer open_file(const FileDialogRequest&) override { return {}; }
    FileDialogAnswer save_file(const FileDialogRequest&) override { return {}; }
    QString select_folder(const QString&, const QString&, bool) override { return {}; }
    bool choose_colour(int&) override { return false; }
    bool printer_setup(QPrinter&) override { return false; }
};

} // namespace

UiServices& ui()
{
    static UnattendedUi nobody;
    if (g_unattended)
        return nobody;
    return g_installed ? *g_installed : qt_ui();
}

void set_unattended(bool on)
{
    // Set before the open boxes are rejected: whatever the code behind them asks next then goes to
    // UnattendedUi. The rejects are queued, so they run from the event loop and not within this
    // call.
    g_unattended = on;
    if (!on) {
        g_told.clear();
        return;
    }
    // The boxes open now take their close's answer.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->isModal())
            QMetaObject::invokeMethod(d, &QDialog::reject, Qt::QueuedConnection);
}

bool unattended() { return g_unattended; }

const QStringList& unattended_told() { return g_told; }

bool ui_is_qt() { return g_installed == nullptr; }

void set_ui(UiServices* services)
{
    g_installed = services;
}

ScopedUi::ScopedUi(UiServices& s) : previous_(g_installed)
{
    g_installed = &s;
}

ScopedUi::~ScopedUi()
{
    // Nested scopes must end in reverse order, or an ended scope's services would be installed
    // again.
    g_installed = previous_;
}

QString ui_text(const QString& text)
{
    QString t = text;
    // The pair goes first; otherwise "a\r\nb" would end up with two line breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QStringList qt_name_filters(const QString& filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Each complete pair gives one entry, so positions still match filter_index. A description
    // without a pattern is dropped: "Text|*.txt|All" gives one entry.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString desc = parts.at(i).trimmed();
        QStringList patterns;
        for (const QString& p : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString t = p.trimmed();
            patterns << (t == QLatin1String("*.*") ? QStringLiteral("*") : t);
        }
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        const QString joined = patterns.join(QLatin1Char(' '));
        QString name = desc.isEmpty() ? parts.at(i + 1).trimmed() : desc;
        // Descriptions like "parameters (*.para)" already show their pattern.
        const qsizetype open = name.lastIndexOf(QLatin1Char('('));
        // Cut so that the pattern does not show twice: "parameters (*.para)" becomes "parameters"
        // and gets its joined patterns added again below.
        if (open >= 0 && name.endsWith(QLatin1Char(')')))
            name = name.left(open).trimmed();
        out << (name.isEmpty() ? joined : name) + QStringLiteral(" (") + joined + QLatin1Char(')');
    }
    if (out.isEmpty()) out << QStringLiteral("All files (*)");
    return out;
}

} // namespace sonavix
