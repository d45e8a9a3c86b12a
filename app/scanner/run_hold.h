#pragma once
// A run (B-scan and M-scan, CT, the sound-field line and angle scans, the trigger test) holds the
// stage and the acquisition from its Start to its last return move. While a RunHold holds, the
// controls that move the stage or change the acquisition take no input: the main window's
// Scanner tab, parameters, measure and freeze, USB and presets tabs, mode buttons and their menu
// shortcuts, the control window's unit and parameter controls and its trigger test, and the
// stage's own windows, whose handlers refuse as well. The run's own Stop, Cancel and Break stay,
// and so does everything that only shows. A control the program enables meanwhile stays
// disabled until the hold ends; the end, by whatever way the run leaves, gives every control
// the state it was last given.
#include <QObject>
#include <QPointer>

#include <vector>

class QAction;
class QWidget;
class Taxo;

class RunHold : public QObject {
public:
    RunHold();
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

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Held {
        QPointer<QWidget> w;
        bool enabled; // the state the program last gave it
    };
    void hold(QWidget* w);
    void hold(QAction* a);

    bool refused_ = false;
    bool holding_ = false;
    QPointer<Taxo> stage_;
    std::vector<Held> widgets_;
    std::vector<QPointer<QAction>> actions_; // those this hold disabled
};
