#pragma once
// A stage object against the virtual controller, on a manual clock.
#include "emulator/stage/stage_controller.h"
#include "instrument/stage/k_axo.h"
#include "platform/clock/clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Headless settings that also remember what the stage showed.
struct RecordingViews : TaxoHeadless {
    QString version;
    QString error;
    std::int32_t error_colour = 0;
    QString usbinfo;
    std::vector<TMCS> states;
    int vollstrom_item = -2;
    bool open = false;
    int calculations = 0;
    void show_version(const QString& t) override { version = t; }
    void show_error(const QString& t, std::int32_t c) override
    {
        error = t;
        error_colour = c;
    }
    void show_usbinfo(const QString& t) override { usbinfo = t; }
    void show_status(TMCS s) override { states.push_back(s); }
    void show_vollstrom(int item) override { vollstrom_item = item; }
    void show_open(bool o) override { open = o; }
    void show_calculations() override { ++calculations; }
};

class StageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sonavix::select_backend(sonavix::FtdiBackend::virtual_devices);
        axo = std::make_unique<Taxo>();
        auto v = std::make_unique<RecordingViews>();
        views = v.get();
        axo->set_views(std::move(v));
        axo->value_change();
    }
    void TearDown() override { axo.reset(); }
    // Opens and forgets what the opening sent.
    void open_clean()
    {
        ASSERT_TRUE(axo->open(true)) << axo->err();
        mc.clear_received();
        mc.clear_move_log();
    }
    const std::vector<std::uint8_t>& sent() const { return mc.received_bytes(); }
    // Steps of a move of the emulator, signed by its motor direction.
    static std::int64_t signed_steps(const sonavix::emu::StageMoveRecord& r) { return r.dir * r.steps; }

    sonavix::ManualClock clock;
    sonavix::ScopedClock use{clock};
    sonavix::emu::StageController mc;
    std::unique_ptr<Taxo> axo;
    RecordingViews* views = nullptr;
};

constexpr int nm_per_step = 1875; // pitch 6 mm, 200 steps, 1/16
