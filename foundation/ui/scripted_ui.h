#pragma once
// UiServices for tests: answers come from a queue filled beforehand, every request is
// recorded, and nothing ever waits for a person. An empty queue (or an answer of the wrong
// kind at its front) gives the "closed" answer: Cancel/No, a cancelled dialog.
#include "foundation/ui/ui_services.h"

#include <deque>
#include <functional>
#include <vector>

namespace sonavix {

class ScriptedUi final : public UiServices {
public:
    enum class Kind { Message, Question, OpenFile, SaveFile, Folder, Colour, PrinterSetup };

    // One request as it was asked.
    struct Asked {
        Kind kind = Kind::Message;
        QString title;
        QString text;               // message text, folder dialog start
        MsgKind msg_kind = MsgKind::Plain;
        MsgButtons buttons = mb_none;
        FileDialogRequest file;     // file dialogs
        int colour = 0;             // colour dialog: the colour offered
        bool allow_create = false;  // folder dialog: creating a folder offered
    };

    // Queue answers, consumed in order by requests of the same kind.
    ScriptedUi& answer(MsgButton button);
    ScriptedUi& answer_open(const QString& file_name, int filter_index = 0);  // 0: keep the request's
    ScriptedUi& answer_save(const QString& file_name, int filter_index = 0);
    ScriptedUi& cancel_open();
    ScriptedUi& cancel_save();
    ScriptedUi& answer_folder(const QString& folder);  // empty: cancelled
    ScriptedUi& answer_colour(int colour);
    ScriptedUi& cancel_colour();
    // Printer setup: confirmed, the printer turned to landscape or portrait; or cancelled.
    ScriptedUi& answer_printer_setup(bool landscape);
    ScriptedUi& cancel_printer_setup();

    // Runs with every request while it is "open" (recorded, not yet answered): what a person
    // does meanwhile, such as closing the main window.
    void while_open(std::function<void(const Asked&)> f) { while_open_ = std::move(f); }

    const std::vector<Asked>& asked() const { return asked_; }
    const Asked& last() const;                 // the last request (asked() must not be empty)
    int count(Kind kind) const;                // requests of one kind
    std::size_t pending() const { return queue_.size(); }
    int unanswered() const { return unanswered_; }  // requests that found no fitting answer
    void clear();

    void message(const QString& title, const QString& text, MsgKind kind) override;
    MsgButton question(const QString& title, const QString& text, MsgButtons buttons, MsgKind kind,
                       MsgButton default_button) override;
    FileDialogAnswer open_file(const FileDialogRequest& request) override;
    FileDialogAnswer save_file(const FileDialogRequest& request) override;
    QString select_folder(const QString& title, const QString& start, bool allow_create) override;
    bool choose_colour(int& colour) override;
    bool printer_setup(QPrinter& printer) override;

private:
    struct Answer {
        Kind kind;
        MsgButton button = mb_none;
        bool accepted = false;
        QString text;
        int number = 0;
    };
    bool take(Kind kind, Answer& out);
    // Records a request and lets while_open run.
    void ask(const Asked& a);
    FileDialogAnswer file(Kind kind, const FileDialogRequest& request);

    std::deque<Answer> queue_;
    std::vector<Asked> asked_;
    int unanswered_ = 0;
    std::function<void(const Asked&)> while_open_;
};

} // namespace sonavix
