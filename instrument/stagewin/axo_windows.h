#pragma once
// The stage's two windows as the stage sees them (TaxoViews), and the switch that makes every
// stage object created from now on build them.
#include "instrument/stage/axo_views.h"
#include "instrument/stagewin/uf_axodef.h"
#include "instrument/stagewin/uf_axomove.h"

#include <QPointer>

// The windows of the stage object created last (null when none).
extern Tf_axodef* f_axodef;
extern Tf_axomove* f_axomove;

class TaxoWindows final : public TaxoViews {
public:
    // Creates both windows hidden, with owner when it is a widget; their settings come from
    // the settings ini.
    TaxoWindows(Taxo& stage, QObject* owner);
    // Frees the windows that have no owner; an owner frees its own.
    ~TaxoWindows() override;

    QPointer<Tf_axodef> def;
    QPointer<Tf_axomove> move;

    QString ids() const override;
    void set_ids(const QString& s) override;
    bool full_current() const override;
    bool reduce_after_moving() const override;
    axis_settings axis_values(int achse) const override;
    int xy_stepsize() const override;

    void show_calculations() override;
    void show_status(TMCS s) override;
    void show_positions(const int3arr& pos_nm) override;
    void show_switches(const std::array<switch_colours, 3>& c) override;
    void show_currents(const std::array<bool, 3>& enabled) override;
    void show_currentreduce(const std::array<int, 3>& item) override;
    void show_error(const QString& text, std::int32_t colour) override;
    void show_usbinfo(const QString& text) override;
    void show_open(bool open) override;
    void show_version(const QString& text) override;
    void show_vollstrom(int item) override;
    void show_held(bool held) override;
    void free_windows() override;

private:
    TaxoHeadless fallback_; // answers while a window is gone
    bool owned_ = false;
};

// Item of the move-test window's status choice for a controller state; -1 clears it.
int status_item(TMCS s);

// Makes stage objects build their windows (the program and the stage library call this once).
void use_stage_windows();
