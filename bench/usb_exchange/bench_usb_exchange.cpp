// One command exchange (the status query) through the driver and the FTDI layer with the virtual
// unit, against the same exchange with the unit's reply computed directly at its port: the ratio
// is what the layer and the driver add.
#include "bench/common/bench_ratio.h"
#include "emulator/orvi/orvi_unit.h"
#include "instrument/orvi/k_orvi.h"
#include "instrument/orvi/orvi_wire.h"
#include "platform/clock/clock.h"
#include "platform/d2xx/d2xx.h"

#include <cstdlib>

namespace {

struct Setup {
    Setup()
    {
        sonavix::select_backend(sonavix::FtdiBackend::virtual_devices);
        unit.reply_delay_us = 0; // the reply is there at once: no waiting in either variant
        if (!drv.open_usb() || drv.ask_byte(sonavix::emu::orvi_cmd::status) != sonavix::emu::orvi_reply_loop)
            std::abort();
    }
    sonavix::ManualClock clock;
    sonavix::ScopedClock use{clock};
    sonavix::emu::OrviUnit unit;
    TOrvi drv;
};

void BM_ExchangeThroughLayer(benchmark::State& state)
{
    Setup s;
    for (auto _ : state) {
        int r = s.drv.ask_byte(sonavix::emu::orvi_cmd::status);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ExchangeThroughLayer);

void BM_ExchangeDirect(benchmark::State& state)
{
    Setup s;
    auto& port = s.unit.port_b();
    const std::uint8_t cmd = sonavix::emu::orvi_cmd::status;
    for (auto _ : state) {
        port.purge(sonavix::FT_PURGE_RX);
        std::uint32_t written = 0;
        port.write(&cmd, 1, &written);
        std::uint8_t reply = 0;
        if (port.rx_available() > 0)
            port.rx_take(&reply, 1);
        int r = orvi_bitreverse[reply];
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ExchangeDirect);

} // namespace

SONAVIX_BENCH_MAIN({"usb_exchange", "BM_ExchangeThroughLayer", "BM_ExchangeDirect"})
