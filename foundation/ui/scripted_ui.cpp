/*
 * Answers the program's dialog requests from a queue instead of a person. The answer and cancel
 * methods append entries; a dialog method holds a BoxOpen, records the request through ask and
 * then lets take look for a fitting entry. Only the front entry is ever looked at, so a script has
 * to be queued in the order in which the program will ask. message is recorded too but consumes no
 * entry.
 */
#include "foundation/ui/scripted_ui.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>

#include <stdexcept>

namespace sonavix {

ScriptedUi& ScriptedUi::answer(MsgButton button)
{
    queue_.push_back({Kind::Question, button, true, {}, 0});
    return *this;
}

ScriptedUi& ScriptedUi::answer_open(const QString& file_name, int filter_index)
{
    queue_.push_back({Kind::OpenFile, mb_none, true, file_name, filter_index});
    return *this;
}

ScriptedUi& ScriptedUi::answer_save(const QString& file_name, int filter_index)
{
    queue_.push_back({Kind::SaveFile, mb_none, true, file_name, filter_index});
    return *this;
}

ScriptedUi& ScriptedUi::cancel_open()
{
    queue_.push_back({Kind::OpenFile, mb_none, false, {}, 0});
    return *this;
}

ScriptedUi& ScriptedUi::cancel_save()
{
    queue_.push_back({Kind::SaveFile, mb_none, false, {}, 0});
    return *this;
}

ScriptedUi& ScriptedUi::answer_folder(const QString& folder)
{
    // An empty folder queues a real entry with accepted false: select_folder returns empty as it
    // would without an entry, but the request does not count as unanswered.
    queue_.push_back({Kind::Folder, mb_none, !folder.isEmpty(), folder, 0});
    return *this;
}

ScriptedUi& ScriptedUi::answer_colour(int colour)
{
    queue_.push_back({Kind::Colour, mb_none, true, {}, colour});
    return *this;
}

ScriptedUi& ScriptedUi::answer_printer_setup(bool landscape)
{
    queue_.push_back({Kind::PrinterSetup, mb_none, true, {}, landscape ? 1 : 0});
    return *this;
}

ScriptedUi& ScriptedUi::cancel_printer_setup()
{
    queue_.push_back({Kind::PrinterSetup, mb_none, false, {}, 0});
    return *this;
}

ScriptedUi& ScriptedUi::cancel_colour()
{
    queue_.push_back({Kind::Colour, mb_none, false, {}, 0});
    return *this;
}

const ScriptedUi::Asked& ScriptedUi::last() const
{
    if (asked_.empty()) throw std::logic_error("ScriptedUi: nothing was asked");
    return asked_.back();
}

int ScriptedUi::count(Kind kind) const
{
    int n = 0;
    for (const auto& a : asked_)
        if (a.kind == kind) ++n;
    return n;
}

void ScriptedUi::clear()
{
    // The while_open_ hook stays installed; only the script and the record start afresh.
    queue_.clear();
    asked_.clear();
    unanswered_ = 0;
}

bool ScriptedUi::take(Kind kind, Answer& out)
{
    // A front entry of another kind stays where it is. With OpenFile and then Question queued, a
    // question finds OpenFile, raises unanswered_ to 1 and gets the closed answer; the Question
    // entry stays out of reach until an open request takes the first one.
    if (queue_.empty() || queue_.front().kind != kind) {
        ++unanswered_;
        return false;
    }
    out = queue_.front();
    queue_.pop_front();
    return true;
}

void ScriptedUi::ask(const Asked& a)
{
    // Recorded before the hook runs, so that last() already gives this request inside it.
    asked_.push_back(a);
    if (while_open_) {
        // A copy: the hook may ask on its own.
        const Asked now = a;
        while_open_(now);
    }
}

void ScriptedUi::message(const QString& title, const QString& text, MsgKind kind)
{
    Asked a;
    a.kind = Kind::Message;
    a.title = title;
    a.text = text;
    a.msg_kind = kind;
    a.buttons = mb_ok;
    BoxOpen open;
    ask(a);
}

MsgButton ScriptedUi::question(const QString& title, const QString& text, MsgButtons buttons, MsgKind kind,
                               MsgButton /*default_button*/)
{
    Asked a;
    a.kind = Kind::Question;
    a.title = title;
    a.text = text;
    a.msg_kind = kind;
    a.buttons = buttons;
    BoxOpen open;
    ask(a);
    // Taken only after ask, so the hook can still queue the answer to this very request. The
    // queued button is returned without a check against buttons.
    Answer ans{};
    if (take(Kind::Question, ans)) return ans.button;
    if (buttons & mb_cancel) return mb_cancel;
    if (buttons & mb_no) return mb_no;
    if (buttons & mb_abort) return mb_abort;
    return mb_ok;
}

FileDialogAnswer ScriptedUi::file(Kind kind, const FileDialogRequest& request)
{
    Asked a;
    a.kind = kind;
    a.title = request.title;
    a.file = request;
    BoxOpen open;
    ask(a);
    FileDialogAnswer r;
    // A cancelled dialog hands the request's own filter entry back.
    r.filter_index = request.filter_index;
    Answer ans{};
    if (!take(kind, ans) || !ans.accepted) return r;
    r.accepted = true;
    r.file_name = ans.text;
    if (ans.number > 0) r.filter_index = ans.number;
    // A file chosen in another folder: the user went there.
    const QString folder = QFileInfo(ans.text).absolutePath();
    // QDir compares folders rather than spellings, so "/data/" and "/data" do not count as a move.
    // BoxOpen is still held here, so box_open() is true inside the callback.
    if (request.folder_changed && !ans.text.isEmpty() && QDir(folder) != QDir(request.folder))
        request.folder_changed(folder);
    return r;
}

FileDialogAnswer ScriptedUi::open_file(const FileDialogRequest& request)
{
    return file(Kind::OpenFile, request);
}

FileDialogAnswer ScriptedUi::save_file(const FileDialogRequest& request)
{
    return file(Kind::SaveFile, request);
}

QString ScriptedUi::select_folder(const QString& title, const QString& start, bool allow_create)
{
    Asked a;
    a.kind = Kind::Folder;
    a.title = title;
    a.text = start;
    a.allow_create = allow_create;
    BoxOpen open;
    ask(a);
    Answer ans{};
    if (!take(Kind::Folder, ans) || !ans.accepted) return {};
    return ans.text;
}

bool ScriptedUi::choose_colour(int& colour)
{
    Asked a;
    a.kind = Kind::Colour;
    a.colour = colour;
    BoxOpen open;
    ask(a);
    Answer ans{};
    if (!take(Kind::Colour, ans) || !ans.accepted) return false;
    colour = ans.number;
    return true;
}

bool ScriptedUi::printer_setup(QPrinter& printer)
{
    Asked a;
    a.kind = Kind::PrinterSetup;
    a.text = printer.printerName();
    BoxOpen open;
    ask(a);
    Answer ans{};
    if (!take(Kind::PrinterSetup, ans) || !ans.accepted) return false;
    printer.setPageOrientation(ans.number ? QPageLayout::Landscape : QPageLayout::Portrait);
    return true;
}

} // namespace sonavix
