// Acquisition speed goals:
//   frame_decode: memcpy of the frame bytes / decoding the same channel-A frames into rows
//                 (2 channels x 10000 samples); goal >= 0.25.
//   raw_append:   one fwrite of the same bytes / appending the rows to a raw file; goal >= 0.5.
#include "bench/common/bench_ratio.h"
#include "emulator/signal/orvi_frame_encoder.h"
#include "emulator/signal/orvi_signal.h"
#include "instrument/orvi/orvi_frames.h"
#include "instrument/raw/orvi_arr.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int danz = 10000;
constexpr int nch = 2;
constexpr int rows = 40;

// Two frames of 10000 samples each, as the reader takes them (getbyte + 4 bytes).
struct Frames {
    std::vector<std::vector<std::uint8_t>> frame;
    Frames()
    {
        sonavix::emu::PlateInWater scene;
        std::vector<float> amp(danz);
        std::vector<std::uint16_t> v(danz);
        for (int ch = 0; ch < nch; ++ch) {
            sonavix::emu::OrviShot shot;
            shot.counter = static_cast<std::uint32_t>(ch + 1);
            shot.channel_code = static_cast<std::uint8_t>(2 + ch);
            shot.delay_us = 35;
            scene.render(shot, amp.data(), danz);
            for (int i = 0; i < danz; ++i)
                v[static_cast<std::size_t>(i)] = sonavix::emu::orvi_sample_value(amp[static_cast<std::size_t>(i)]);
            std::vector<std::uint8_t> f;
            sonavix::emu::encode_orvi_frame({}, v.data(), danz, 4, shot.counter, f);
            frame.push_back(std::move(f));
        }
    }
};

const Frames& frames()
{
    static const Frames f;
    return f;
}

void BM_FrameMemcpy(benchmark::State& state)
{
    const auto& f = frames().frame;
    std::vector<std::uint8_t> dst(f[0].size());
    for (auto _ : state) {
        for (const auto& fr : f) {
            std::memcpy(dst.data(), fr.data(), fr.size());
            benchmark::DoNotOptimize(dst.data());
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameMemcpy);

void BM_FrameDecode(benchmark::State& state)
{
    const auto& f = frames().frame;
    std::vector<std::vector<float>> row(nch, std::vector<float>(danz));
    for (auto _ : state) {
        for (int ch = 0; ch < nch; ++ch) {
            const auto& fr = f[static_cast<std::size_t>(ch)];
            const int count = static_cast<int>(fr.size());
            const int k = orvi_find_head(fr.data(), count, 0);
            const orvi_head h = orvi_read_head(fr.data() + k);
            benchmark::DoNotOptimize(h);
            benchmark::DoNotOptimize(orvi_decode_samples(fr.data(), count, k, 1, 1, row[static_cast<std::size_t>(ch)].data(), danz));
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameDecode);

// The rows of one recording: a set of 2 channels x 10000 samples.
struct Recording {
    QTemporaryDir dir;
    r_paraset set;
    std::vector<std::uint8_t> bytes; // the whole file as the reference writes it
    Recording()
    {
        TOrviarr::message_hook = [](const QString&, const QString&) {};
        set.headarr = zero_headarr;
        set.rzeile.headrow = zero_headrow;
        set.headarr.spl = 10;
        set.headarr.danz = danz;
        set.headarr.sc_anz = nch;
        set.headarr.sc_cha[1] = 2;
        set.headarr.sc_cha[2] = 3;
        for (int ch = 1; ch <= nch; ++ch) {
            set.rzeile.data[ch].resize(danz);
            for (int i = 0; i < danz; ++i)
                set.rzeile.data[ch][static_cast<std::size_t>(i)] = static_cast<float>(i % 97) / 97.0f;
        }
        bytes = raw_front_bytes(set.headarr);
        const std::size_t row = 64 + nch * danz * 4;
        bytes.resize(bytes.size() + rows * row, 0x3F);
    }
};

Recording& recording()
{
    static Recording r;
    return r;
}

void BM_RawFwrite(benchmark::State& state)
{
    Recording& r = recording();
    const QByteArray name = QDir(r.dir.path()).filePath("ref.barr").toLocal8Bit();
    for (auto _ : state) {
        std::remove(name.constData()); // a new file each time, as the raw file is
        std::FILE* f = std::fopen(name.constData(), "wb");
        std::fwrite(r.bytes.data(), 1, r.bytes.size(), f);
        std::fclose(f);
    }
}
BENCHMARK(BM_RawFwrite)->Unit(benchmark::kMillisecond);

void BM_RawAppend(benchmark::State& state)
{
    Recording& r = recording();
    TOrviarr arr;
    arr.rawdat = QDir(r.dir.path()).filePath("ours.barr");
    for (auto _ : state) {
        arr.save_head(&r.set);
        for (int i = 0; i < rows; ++i) {
            r.set.rzeile.headrow.allz = static_cast<float>(i * nch);
            arr.save_zeile(&r.set);
        }
        arr.fraw.fclose();
    }
}
BENCHMARK(BM_RawAppend)->Unit(benchmark::kMillisecond);

} // namespace

SONAVIX_BENCH_MAIN({"frame_decode", "BM_FrameMemcpy", "BM_FrameDecode"}, {"raw_append", "BM_RawFwrite", "BM_RawAppend"})
