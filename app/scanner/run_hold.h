#pragma once
// A run (B-scan and M-scan, CT, the sound-field line and angle scans, the trigger test) owns
// the stage and the acquisition from its Start to its last return move. While a RunHold holds,
// every input control of the program's windows takes no input: buttons, edits, check boxes,
// radio groups, value controls, splitters, clickable panels, menu items and their shortcuts.
// Live stay the run's own controls given to the hold (its Stop, Cancel, Break and breaks) and
// what is marked live (sonavix::keep_live): controls that only change what is shown and those
// that stop the stage. The stage's own windows refuse their handlers as well.
//
// The hold keeps apart what the program sets and what the hold shows: a control the program
// enables or disables meanwhile takes that state at the end, by whatever way the run leaves.
//
// The program does not close under a run: its close asks the run to end (end_then), as the
// run's own Cancel or Stop would, and closes once the run's hold is gone, its clean-up done.
// Once a close is given no run starts.
#include <QObject>
#include <QPointer>

#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <vector>

class QAction;
class QActionGroup;
class QWidget;
class Taxo;

class RunHold : public QObject {
public:
    explicit RunHold(std::initializer_list<QObject*> own = {});
    ~RunHold() override;
    RunHold(const RunHold&) = delete;
    RunHold& operator=(const RunHold&) = delete;

    // Another run holds them already: this one took nothing and must not start.
    bool refused() const { return refused_; }
    // Gives everything back (also done at the end of the hold's life); the run's own clean-up
    // that follows sets the controls as it wants them.
    void release();
    // A run holds the stage and the acquisition.
    static bool active();
    // The control takes input while a run holds: it is the run's own or marked live.
    bool live(const QObject* o) const;
    // What ends this run as its own Cancel or Stop does. Without one, stopping the stage's
    // move is the run's stop.
    void on_end(std::function<void()> stop) { stop_ = std::move(stop); }

    // A run is on the stack (from a hold's start to its end, clean-up after release included):
    // it is asked to end (its stop, then the stage's running move stopped) and then runs from
    // the event loop once that run's hold is gone. False, and then not kept, when no run is
    // on the stack.
    static bool end_then(std::function<void()> then);
    // A run was asked to end and has not ended yet.
    static bool ending();
    // The program is to close: no run starts any more (a hold is refused) while its main
    // window lives.
    static void set_program_closing(bool on);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void walk(QWidget* w);
    void hold(QWidget* w);
    void hold(QAction* a);

    bool refused_ = false;
    bool holding_ = false;
    std::function<void()> stop_;
    QPointer<Taxo> stage_;
    std::set<const QObject*> own_;
    std::vector<QPointer<QWidget>> widgets_;
    std::set<QAction*> seen_;
    // Held menu items and shortcuts: a disabled group keeps what the program sets on them.
    std::unique_ptr<QActionGroup> actions_;
    std::vector<QPointer<QAction>> grouped_;
    // Items that belong to a group of their own: disabled, and given back as they were.
    std::vector<std::pair<QPointer<QAction>, bool>> ungrouped_;
};
