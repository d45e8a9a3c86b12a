#pragma once
// What the stage controller asks of and shows in its two windows (the definitions window and
// the move-test window). The windows live in a layer above and implement TaxoViews; without
// them (the stage library's tests, headless tools) TaxoHeadless keeps the settings and shows
// nothing.
#include "instrument/stage/axo_types.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QObject;
class Taxo;

// One axis as the definitions window holds it.
struct axis_settings {
    double slope_mm = 6;   // pitch: travel per motor revolution
    int steps = 200;       // full steps per revolution
    int stepsizeindex = 0; // 0: 1/16, 1: full step
    bool invert = false;
    int maxpath = 430;     // mm
    int vposi = 100;       // positioning speed in percent
};

// Colours of an axis's end-switch display: first text (switch 0), third text (switch 1).
struct switch_colours {
    std::int32_t first = axo_colour_ok;
    std::int32_t third = axo_colour_ok;
};

class TaxoViews {
public:
    virtual ~TaxoViews() = default;

    // --- values of the definitions window ---
    virtual QString ids() const = 0;
    // Writes the ID field; the window's change handler closes an open link.
    virtual void set_ids(const QString& s) = 0;
    virtual bool full_current() const = 0;       // "full current"
    virtual bool reduce_after_moving() const = 0; // "reduce after moving"
    virtual axis_settings axis_values(int achse) const = 0; // achse 1..3
    virtual int xy_stepsize() const = 0;          // "stepsize slantwise"

    // --- what the stage shows ---
    // Both windows' calculation texts (they read the stage's axis values).
    virtual void show_calculations() = 0;
    // Status choice of the move-test window.
    virtual void show_status(TMCS s) = 0;
    // Position panels of the move-test window (only while it is visible).
    virtual void show_positions(const int3arr& pos_nm) = 0;
    virtual void show_switches(const std::array<switch_colours, 3>& c) = 0;
    virtual void show_currents(const std::array<bool, 3>& enabled) = 0;
    // Reduction choices: 0 max, 1 min, -1 no choice.
    virtual void show_currentreduce(const std::array<int, 3>& item) = 0;
    // Error labels of both windows.
    virtual void show_error(const QString& text, std::int32_t colour) = 0;
    // USB label of the definitions window.
    virtual void show_usbinfo(const QString& text) = 0;
    // Both USB buttons follow the link.
    virtual void show_open(bool open) = 0;
    // Version label of the move-test window.
    virtual void show_version(const QString& text) = 0;
    // "all axes current": 0 full, 1 half, -1 no choice.
    virtual void show_vollstrom(int item) = 0;

    // A run holds the stage: the windows take no input that would move it or change its
    // settings, until it lets go.
    virtual void show_held(bool /*held*/) {}

    // Frees both windows, even those that have an owner (the stage library's end).
    virtual void free_windows() {}
};

// Settings without windows; the refresh does nothing.
class TaxoHeadless : public TaxoViews {
public:
    TaxoHeadless();

    QString id = QStringLiteral("BKCT");
    bool vollstrom = true;
    bool reduce = true;
    std::array<axis_settings, 3> axes;
    int xystep = 100;

    QString ids() const override { return id; }
    void set_ids(const QString& s) override { id = s; }
    bool full_current() const override { return vollstrom; }
    bool reduce_after_moving() const override { return reduce; }
    axis_settings axis_values(int achse) const override;
    int xy_stepsize() const override { return xystep; }

    void show_calculations() override {}
    void show_status(TMCS) override {}
    void show_positions(const int3arr&) override {}
    void show_switches(const std::array<switch_colours, 3>&) override {}
    void show_currents(const std::array<bool, 3>&) override {}
    void show_currentreduce(const std::array<int, 3>&) override {}
    void show_error(const QString&, std::int32_t) override {}
    void show_usbinfo(const QString&) override {}
    void show_open(bool) override {}
    void show_version(const QString&) override {}
    void show_vollstrom(int) override {}
};

// Makes the stage's windows; installed by the window layer. Called inside the stage's
// constructor with its owner; without a factory the stage is headless.
using TaxoViewsFactory = std::function<std::unique_ptr<TaxoViews>(Taxo& stage, QObject* owner)>;
void set_taxo_views_factory(TaxoViewsFactory f);
const TaxoViewsFactory& taxo_views_factory();
