#include "util/wav/wav_utils.hpp"

#include <gtest/gtest.h>

#include <QtEndian>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace tarvello::app {
namespace {

QByteArray le16(int v) {
    QByteArray b(2, '\0');
    qToLittleEndian<qint16>(qint16(v), b.data());
    return b;
}
QByteArray le32(std::uint32_t v) {
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

// A RIFF file put together chunk by chunk, so a test can give any chunk a wrong size.
struct Riff {
    QByteArray bytes = QByteArray("RIFF") + le32(0) + "WAVE";
    Riff& chunk(const char* id, const QByteArray& payload, std::optional<std::uint32_t> declared = {}) {
        bytes += QByteArray(id, 4) + le32(declared.value_or(std::uint32_t(payload.size()))) + payload;
        if (!declared && payload.size() % 2) bytes += '\0';
        return *this;
    }
    Riff& fmt(int code, int channels, int rate, int bits, std::optional<int> blockAlign = {},
              QByteArray extra = {}) {
        const int align = blockAlign.value_or(channels * bits / 8);
        return chunk("fmt ", le16(code) + le16(channels) + le32(std::uint32_t(rate)) +
                                 le32(std::uint32_t(rate * align)) + le16(align) + le16(bits) + extra);
    }
    QByteArray done() {
        qToLittleEndian<quint32>(quint32(bytes.size() - 8), bytes.data() + 4);
        return bytes;
    }
};

QByteArray pcm16(const std::vector<double>& samples) {
    QByteArray out;
    for (double s : samples) out += le16(int(std::lround(std::clamp(s, -1.0, 32767.0 / 32768.0) * 32768.0)));
    return out;
}
// `seconds` of 16 kHz samples from f(frame).
std::vector<double> samples(double seconds, const std::function<double(int)>& f) {
    std::vector<double> out(std::size_t(seconds * 16000));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = f(int(i));
    return out;
}
QByteArray mono16k(const std::vector<double>& s) {
    return wrapPcmAsWav(pcm16(s));
}
double alternating(int i, double a) {
    return i % 2 ? -a : a;
}

// The bytes in heap storage of exactly their length: a read one byte past the end is
// a sanitizer error (a QByteArray's own buffer has a spare terminator).
struct Exact {
    std::vector<char> storage;
    QByteArray bytes;
    explicit Exact(const QByteArray& b)
        : storage(b.begin(), b.end()),
          bytes(QByteArray::fromRawData(storage.data(), qsizetype(storage.size()))) {}
};

std::string decodeError(QByteArrayView b) {
    try {
        decodeWav(b);
        return "";
    } catch (const WavFormatError& e) {
        return e.message().toStdString();
    }
}

TEST(WavHeader, WrappedPcmIsTheCanonicalFileAndDecodesAsOneSecond) {
    const QByteArray pcm(32000, '\x01');
    const QByteArray wav = wrapPcmAsWav(pcm);
    ASSERT_EQ(wav.size(), 32044);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 4), 32036u);
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 16), 16u);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 20), 1);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 22), 1);
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), 16000u);
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 28), 32000u);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 32), 2);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 34), 16);
    EXPECT_EQ(wav.mid(36, 4), "data");
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 40), 32000u);
    EXPECT_EQ(wav.mid(44), pcm);

    const WavPcm16 decoded = decodeWav(wav);
    EXPECT_EQ(decoded.durationUs(), 1'000'000);
    EXPECT_EQ(decoded.pcm.data(), wav.constData() + 44);  // a view, not a copy
    EXPECT_EQ(decoded.pcm.size(), 32000);
    EXPECT_EQ(wavDurationMs(wav), 1000);

    const QByteArray stereo = wavHeader(100, 44100, 24, 2);
    EXPECT_EQ(qFromLittleEndian<quint32>(stereo.constData() + 28), 44100u * 6);
    EXPECT_EQ(qFromLittleEndian<quint16>(stereo.constData() + 32), 6);
}

TEST(WavDecode, EveryRefusalHasItsText) {
    const QByteArray data = pcm16({0.1, 0.2});
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
    };
    const Case cases[] = {
        {"43 bytes", QByteArray(43, '\0'), "File is too small to be a WAV (43 B)."},
        {"not RIFF", QByteArray("RIFX") + mono16k({0, 0, 0}).mid(4),
         "Missing RIFF/WAVE header — not a WAV file."},
        {"not WAVE", mono16k({0, 0, 0}).replace(8, 4, "AVI "), "Missing RIFF/WAVE header — not a WAV file."},
        {"data past the end", Riff().fmt(1, 1, 16000, 16).chunk("data", data, 1000).done(),
         "Chunk \"data\" truncated at offset 36."},
        {"no fmt", Riff().chunk("LIST", QByteArray(20, 'x')).chunk("data", data).done(),
         "Missing fmt chunk."},
        {"no data", Riff().fmt(1, 1, 16000, 16).chunk("LIST", QByteArray(20, 'x')).done(),
         "Missing data chunk."},
        {"float", Riff().fmt(3, 1, 16000, 32).chunk("data", data).done(),
         "Only PCM (format code 1) is supported; file is code 3."},
        {"extensible", Riff().fmt(0xFFFE, 1, 16000, 16).chunk("data", data).done(),
         "Only PCM (format code 1) is supported; file is code 65534."},
        {"44.1 kHz stereo: the rate first", Riff().fmt(1, 2, 44100, 16).chunk("data", data).done(),
         "Sample rate must be 16000 Hz (engine contract); file is 44100 Hz."},
        {"stereo", Riff().fmt(1, 2, 16000, 16).chunk("data", data).done(),
         "Only mono is supported; file has 2 channels."},
        {"8-bit", Riff().fmt(1, 1, 16000, 8).chunk("data", data).done(),
         "Only 16-bit PCM is supported; file is 8-bit."},
        {"block alignment 1", Riff().fmt(1, 1, 16000, 16, 1).chunk("data", data).done(),
         "Block alignment 1 is smaller than one frame (2 B)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeError(Exact(c.bytes).bytes), c.message);
    }
    try {
        decodeWav(QByteArray(10, '\0'));
        FAIL();
    } catch (const WavFormatError& e) {
        EXPECT_STREQ(e.what(), "WavFormatError: File is too small to be a WAV (10 B).");
    }
}

// Malformed headers of dropped files: each gives its answer from every reader, and none
// reads a byte past the file (the bytes end exactly where their storage does).
TEST(WavMalformed, EveryReaderAnswersWithoutReadingPastTheEnd) {
    const QByteArray tone = pcm16(samples(0.2, [](int i) { return alternating(i, 0.5); }));
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* decodeMessage;  // "" when the strict reader accepts it
        bool hasLayout;
        std::int64_t durationMs;
    };
    const Case cases[] = {
        {"chunk header cut short", mono16k({0.5, -0.5}) + QByteArray("LI", 2), "", true, 0},
        {"data size huge", Riff().fmt(1, 1, 16000, 16).chunk("data", tone, 0xFFFFFFF0u).done(),
         "Chunk \"data\" truncated at offset 36.", false, 0},
        {"fmt size huge", Riff().chunk("fmt ", QByteArray(16, '\1'), 0x7FFFFFFF).done() + tone,
         "Chunk \"fmt \" truncated at offset 12.", false, 0},
        {"fmt size 0 at the end", Riff().chunk("data", tone).chunk("fmt ", {}).done(),
         "Chunk \"fmt \" truncated at offset 6420.", false, 0},
        {"fmt size 0 read from what follows", Riff().chunk("fmt ", {}).chunk("data", tone).done(),
         "Only PCM (format code 1) is supported; file is code 24932.", false, 0},
        {"data size 0",
         Riff().fmt(1, 1, 16000, 16).chunk("data", {}).chunk("LIST", QByteArray(8, 'x')).done(), "", false,
         0},
        {"block alignment 0 means one frame", Riff().fmt(1, 1, 16000, 16, 0).chunk("data", tone).done(), "",
         true, 200},
        {"block alignment too small for stereo",
         Riff().fmt(1, 2, 16000, 16, 2).chunk("data", tone.left(6)).done(),
         "Only mono is supported; file has 2 channels.", false, 0},
        {"block alignment too small for mono", Riff().fmt(1, 1, 16000, 16, 1).chunk("data", tone).done(),
         "Block alignment 1 is smaller than one frame (2 B).", false, 200},
        {"odd data length", Riff().fmt(1, 1, 16000, 16).chunk("data", tone.left(3201)).done(), "", true, 100},
        {"odd data length without its pad byte",
         Riff().fmt(1, 1, 16000, 16).chunk("data", tone.left(3201), 3201).done(), "", true, 100},
        {"zero channels", Riff().fmt(1, 0, 16000, 16, 2).chunk("data", tone).done(),
         "Only mono is supported; file has 0 channels.", false, 0},
        {"zero rate", Riff().fmt(1, 1, 0, 16).chunk("data", tone).done(),
         "Sample rate must be 16000 Hz (engine contract); file is 0 Hz.", false, 0},
        {"24-bit stereo with a partial last frame",
         Riff().fmt(1, 2, 16000, 24).chunk("data", tone.left(3203)).done(),
         "Only mono is supported; file has 2 channels.", true, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Exact e(c.bytes);
        EXPECT_EQ(decodeError(e.bytes), c.decodeMessage);
        EXPECT_EQ(parseWavLayout(e.bytes).has_value(), c.hasLayout);
        EXPECT_EQ(wavDurationMs(e.bytes), c.durationMs);
        EXPECT_NO_THROW({
            (void)wavLeadSilenceMs(e.bytes);
            (void)ensureWavLeadSilence(e.bytes);
            (void)trimTrailingWavSilence(e.bytes);
            (void)wavHasAudibleContent(e.bytes);
            (void)wavLevelStats(e.bytes);
            (void)wavVoicedSpanFractions(e.bytes);
        });
        try {
            (void)padWavWithSilence(e.bytes, 10);
        } catch (const WavFormatError&) {
        }
        if (!c.hasLayout) {
            EXPECT_EQ(wavLevelStats(e.bytes), WavLevelStats{});
            EXPECT_EQ(wavVoicedSpanFractions(e.bytes), WavVoicedSpan{});
            EXPECT_EQ(trimTrailingWavSilence(e.bytes), e.bytes);
        }
    }
}

TEST(WavLayoutReading, ChunksLayoutsAndSampleWidths) {
    // A LIST chunk of odd size (with its pad byte) between fmt and data is skipped.
    const QByteArray listed = Riff()
                                  .fmt(1, 1, 16000, 16)
                                  .chunk("LIST", QByteArray(5, 'x'))
                                  .chunk("data", pcm16({0.25, -0.5}))
                                  .done();
    const auto l = parseWavLayout(listed);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->dataStart, 12 + 24 + 14 + 8);
    EXPECT_EQ(l->frameCount(), 2);
    EXPECT_DOUBLE_EQ(l->sampleAt(listed, l->dataStart), 0.25);
    EXPECT_DOUBLE_EQ(l->sampleAt(listed, l->dataStart + 2), -0.5);
    EXPECT_EQ(decodeWav(listed).pcm.size(), 4);
    EXPECT_THROW((void)l->sampleAt(listed, listed.size() - 1), std::out_of_range);

    // The last fmt and data chunks count.
    const QByteArray twice = Riff()
                                 .fmt(1, 1, 8000, 16)
                                 .chunk("data", pcm16({0.1}))
                                 .fmt(1, 1, 16000, 16)
                                 .chunk("data", pcm16({0.1, 0.2, 0.3}))
                                 .done();
    EXPECT_EQ(parseWavLayout(twice)->sampleRate, 16000);
    EXPECT_EQ(parseWavLayout(twice)->frameCount(), 3);

    // Extensible float, 8-bit and 24-bit samples, 64-bit float unclamped.
    QByteArray floatSub = le16(22) + le16(32) + le32(0) + le16(3) + QByteArray(14, '\0');
    QByteArray f32(4, '\0');
    qToLittleEndian<quint32>(std::bit_cast<quint32>(-0.75f), f32.data());
    const QByteArray ext = Riff().fmt(0xFFFE, 1, 48000, 32, {}, floatSub).chunk("data", f32).done();
    const auto el = parseWavLayout(ext);
    ASSERT_TRUE(el);
    EXPECT_EQ(el->sampleKind, WavSampleKind::floatPcm);
    EXPECT_DOUBLE_EQ(el->sampleAt(ext, el->dataStart), -0.75);
    EXPECT_FALSE(parseWavLayout(Riff().fmt(0xFFFE, 1, 48000, 32).chunk("data", f32).done()))
        << "sub-format needs a 40-byte fmt";

    QByteArray f64(8, '\0');
    qToLittleEndian<quint64>(std::bit_cast<quint64>(1.5), f64.data());
    const QByteArray wide = Riff().fmt(3, 1, 8000, 64).chunk("data", f64).done();
    EXPECT_DOUBLE_EQ(parseWavLayout(wide)->sampleAt(wide, parseWavLayout(wide)->dataStart), 1.5);

    const QByteArray eight = Riff().fmt(1, 1, 8000, 8).chunk("data", QByteArray("\x80\x00\xff", 3)).done();
    const auto l8 = parseWavLayout(eight);
    ASSERT_TRUE(l8);
    EXPECT_DOUBLE_EQ(l8->sampleAt(eight, l8->dataStart), 0.0);
    EXPECT_DOUBLE_EQ(l8->sampleAt(eight, l8->dataStart + 1), -1.0);
    EXPECT_DOUBLE_EQ(l8->sampleAt(eight, l8->dataStart + 2), 127.0 / 128.0);

    const QByteArray s24 =
        Riff().fmt(1, 1, 8000, 24).chunk("data", QByteArray("\x00\x00\x80\xff\xff\x7f", 6)).done();
    const auto l24 = parseWavLayout(s24);
    ASSERT_TRUE(l24);
    EXPECT_DOUBLE_EQ(l24->sampleAt(s24, l24->dataStart), -1.0);
    EXPECT_DOUBLE_EQ(l24->sampleAt(s24, l24->dataStart + 3), 8388607.0 / 8388608.0);

    // Widths and codes the layout refuses.
    for (const auto& [code, bits] : {std::pair{1, 12}, {3, 16}, {2, 16}, {1, 0}}) {
        SCOPED_TRACE(bits);
        EXPECT_FALSE(parseWavLayout(Riff().fmt(code, 1, 8000, bits, 2).chunk("data", pcm16({0.1})).done()));
    }
    // A short fmt chunk: the layout ignores it; the duration reads it from what follows.
    const QByteArray shortFmt = Riff().chunk("fmt ", QByteArray(2, '\1')).chunk("data", pcm16({0.1})).done();
    EXPECT_FALSE(parseWavLayout(shortFmt));
    // The probe tells a WAV without audio from bytes that are no WAV.
    EXPECT_EQ(probeWavHeader(Riff().fmt(1, 1, 16000, 16).chunk("data", {}).done()),
              (WavHeaderProbe{true, true}));
    EXPECT_EQ(
        probeWavHeader(Riff().chunk("fmt ", QByteArray(2, '\1')).chunk("data", QByteArray(20, '\0')).done()),
        (WavHeaderProbe{true, false}));
    EXPECT_EQ(probeWavHeader(Riff().fmt(3, 1, 16000, 16).chunk("data", pcm16({0.1})).done()),
              (WavHeaderProbe{true, false}));
    EXPECT_EQ(probeWavHeader(Riff().fmt(1, 2, 16000, 16, 2).chunk("data", pcm16({0.1, 0.1})).done()),
              (WavHeaderProbe{true, false}))
        << "a block alignment shorter than a frame";
    EXPECT_EQ(probeWavHeader(QByteArray(60, 'x')), WavHeaderProbe{});
    EXPECT_FALSE(parseWavLayout(QByteArray(43, '\0')));
    EXPECT_EQ(wavDurationMs(QByteArray(43, '\0')), 0);
}

TEST(WavDuration, FromTheDeclaredDataOfAnyLayout) {
    const QByteArray cd =
        Riff().fmt(1, 2, 44100, 16).chunk("data", QByteArray(44100 * 4 * 3 / 2, '\0')).done();
    EXPECT_EQ(wavDurationMs(cd), 1500);
    EXPECT_EQ(wavDurationMs(Riff().fmt(1, 1, 8000, 4).chunk("data", QByteArray(800, '\0')).done()), 0);
    EXPECT_EQ(wavDurationMs(Riff().fmt(1, 1, 8000, 16).done() + QByteArray(8, '\0')), 0);
    // The format code is not checked.
    EXPECT_EQ(wavDurationMs(Riff().fmt(7, 1, 8000, 8).chunk("data", QByteArray(4000, '\0')).done()), 500);
}

TEST(WavLeadSilence, MeasuredAndPaddedTo140Ms) {
    const QByteArray loud = mono16k(samples(0.5, [](int i) { return alternating(i, 0.5); }));
    EXPECT_EQ(wavLeadSilenceMs(loud), 0);
    const QByteArray padded = ensureWavLeadSilence(loud);
    EXPECT_EQ(padded.size(), loud.size() + 140 * 32);
    EXPECT_EQ(padded.mid(44, 140 * 32), QByteArray(140 * 32, '\0'));
    EXPECT_EQ(padded.mid(44 + 140 * 32), loud.mid(44));
    EXPECT_EQ(wavLeadSilenceMs(padded), 140);

    // 60 ms of lead gets 80 more.
    const QByteArray short60 =
        mono16k(samples(0.5, [](int i) { return i < 960 ? 0.01 : alternating(i, 0.5); }));
    EXPECT_EQ(wavLeadSilenceMs(short60), 60);
    EXPECT_EQ(wavLeadSilenceMs(ensureWavLeadSilence(short60)), 140);

    const QByteArray quiet200 =
        mono16k(samples(0.5, [](int i) { return i < 3200 ? 0 : alternating(i, 0.5); }));
    EXPECT_EQ(wavLeadSilenceMs(quiet200), 200);
    EXPECT_TRUE(ensureWavLeadSilence(quiet200).isSharedWith(quiet200));
    const QByteArray zeros = mono16k(std::vector<double>(8000, 0.0));
    EXPECT_EQ(wavLeadSilenceMs(zeros), std::nullopt);
    EXPECT_TRUE(ensureWavLeadSilence(zeros).isSharedWith(zeros));

    // Padding keeps the file's own layout and drops its other chunks.
    const QByteArray stereo = Riff()
                                  .fmt(1, 2, 8000, 16)
                                  .chunk("LIST", QByteArray(6, 'x'))
                                  .chunk("data", pcm16({0.5, 0.5, -0.5, -0.5}))
                                  .done();
    const QByteArray p = padWavWithSilence(stereo, 10);
    EXPECT_EQ(p, wavHeader(8 + 320, 8000, 16, 2) + QByteArray(320, '\0') + pcm16({0.5, 0.5, -0.5, -0.5}));
    try {
        padWavWithSilence(stereo, -1);
        FAIL();
    } catch (const WavFormatError& e) {
        EXPECT_EQ(e.message(), "Pad durations must be non-negative.");
    }
    EXPECT_THROW(padWavWithSilence(stereo, std::int64_t(1) << 40), WavFormatError);
    // A file padding cannot read comes back unchanged.
    const QByteArray floaty = Riff().fmt(3, 1, 16000, 32).chunk("data", QByteArray(64, '\x3f')).done();
    EXPECT_TRUE(ensureWavLeadSilence(floaty).isSharedWith(floaty));
}

TEST(WavTrim, TrailingSilenceCutIn100MsWindowsKeeping150Ms) {
    // 15000 frames of tone, then near-silence to 3 s: windows counted back from the end
    // stop at the one ending at frame 16000 (it holds the tone's last 600 frames).
    const auto take =
        samples(3.0, [](int i) { return i < 15000 ? alternating(i, 0.3) : alternating(i, 0.005); });
    const QByteArray wav = mono16k(take);
    const QByteArray trimmed = trimTrailingWavSilence(wav);
    const int keptFrames = 16000 + 2400 + 1;
    ASSERT_EQ(trimmed.size(), 44 + keptFrames * 2);
    EXPECT_EQ(trimmed, wavHeader(keptFrames * 2, 16000) + wav.mid(44, keptFrames * 2));

    // The last window reaching the level leaves the file as it is.
    auto endsLoud = take;
    for (std::size_t i = endsLoud.size() - 1600; i < endsLoud.size(); ++i)
        endsLoud[i] = alternating(int(i), 0.02);
    const QByteArray loudEnd = mono16k(endsLoud);
    EXPECT_TRUE(trimTrailingWavSilence(loudEnd).isSharedWith(loudEnd));
    // Silence shorter than the kept tail also stays.
    const QByteArray shortTail =
        mono16k(samples(1.0, [](int i) { return i < 14000 ? alternating(i, 0.3) : 0.0; }));
    EXPECT_TRUE(trimTrailingWavSilence(shortTail).isSharedWith(shortTail));
    // 8-bit files are not trimmed.
    const QByteArray eight = Riff().fmt(1, 1, 8000, 8).chunk("data", QByteArray(16000, '\x80')).done();
    EXPECT_TRUE(trimTrailingWavSilence(eight).isSharedWith(eight));
}

TEST(WavMeasures, AudibleContentAndLevelStatistics) {
    EXPECT_TRUE(wavHasAudibleContent(mono16k(samples(0.12, [](int i) { return i == 1000 ? 0.01 : 0; }))));
    EXPECT_FALSE(wavHasAudibleContent(mono16k(samples(0.12, [](int) { return 0.009; }))));
    EXPECT_FALSE(wavHasAudibleContent(mono16k(samples(0.11, [](int i) { return alternating(i, 0.5); }))))
        << "shorter than 120 ms";
    // Only the first channel counts.
    const QByteArray rightOnly =
        Riff()
            .fmt(1, 2, 8000, 16)
            .chunk("data", pcm16(samples(0.2, [](int i) { return i % 2 ? 0.5 : 0; })))
            .done();
    EXPECT_FALSE(wavHasAudibleContent(rightOnly));

    const WavLevelStats stats = wavLevelStats(mono16k({0.99, -1.0, 0.5, 0.1}));
    EXPECT_DOUBLE_EQ(stats.clippedFraction, 0.5);
    EXPECT_DOUBLE_EQ(stats.peak, 1.0);
    EXPECT_EQ(wavLevelStats(QByteArray(40, '\0')), WavLevelStats{});
}

TEST(WavVoicedSpan, LeadAndTailAroundTheVoicedPart) {
    // 16 kHz: 64-frame bins, 192 frames of padding either side.
    struct Case {
        const char* name;
        std::function<double(int)> signal;
        WavVoicedSpan expected;
    };
    auto burst = [](int i, int from, int to, double a) {
        return i >= from && i < to ? alternating(i, a) : 0.0;
    };
    const Case cases[] = {
        {"one tone", [&](int i) { return burst(i, 4000, 12000, 0.5); }, {3776 / 16000.0, 3776 / 16000.0}},
        {"quiet bursts bridged twice, not three times",
         [&](int i) {
             return burst(i, 4000, 8000, 0.5) + burst(i, 9280, 9600, 0.02) + burst(i, 11520, 11840, 0.02) +
                    burst(i, 13760, 14080, 0.02);
         },
         {3776 / 16000.0, 3968 / 16000.0}},
        {"a quiet lead-in joins the start",
         [&](int i) { return burst(i, 2000, 4000, 0.02) + burst(i, 4000, 12000, 0.5); },
         {(64 * 31 - 192) / 16000.0, 3776 / 16000.0}},
        {"voiced throughout", [](int i) { return alternating(i, 0.5); }, {}},
        {"silent", [](int) { return 0.0; }, {}},
        {"below the floor", [](int i) { return alternating(i, 0.005); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WavVoicedSpan got = wavVoicedSpanFractions(mono16k(samples(1.0, c.signal)));
        EXPECT_NEAR(got.leadFraction, c.expected.leadFraction, 1e-12);
        EXPECT_NEAR(got.tailFraction, c.expected.tailFraction, 1e-12);
    }
}

}  // namespace
}  // namespace tarvello::app
