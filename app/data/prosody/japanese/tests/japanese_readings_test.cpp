/*
 * Runs the Japanese reading lookup against a tiny dictionary and two contextual records held in
 * the source, and checks that gunzip refuses input that is not a whole gzip stream. The JSON is
 * compressed with zlib and served through a loader function, so loading starts from packed bytes
 * as it would with asset files. The fixture loads this data once, before the first of its tests,
 * and those tests then read it through static calls. The gunzip test needs no fixture and shares
 * only the compression helper.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "data/prosody/japanese/gzip_json.hpp"
#include "data/prosody/japanese/japanese_readings.hpp"

namespace tarvello::app {
namespace {

QString u(const char* text) {
    return QString::fromUtf8(text);
}

QByteArray gzip(const QByteArray& data) {
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // zlib wrapper.
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so one deflate call with Z_FINISH can complete; the
    // buffer is cut to total_out afterwards.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

const QString kBody = QString::fromUtf8("今日は晴れです。");

AssetLoader fakeAssets() {
    // Both hashes are taken from kBody itself, so the records keep matching if that sentence is
    // changed.
    const std::string contextual =
        R"({"version":1,"scripts":{)"
        R"("curated":{"body_sha256":")" +
        sha256Hex(kBody).toStdString() +
        R"(","words":["今日は","晴れです。"],"pronunciations":["きょうは","はれです"]},)"
        R"("kanji_reading":{"body_sha256":")" +
        sha256Hex(kBody).toStdString() + R"(","words":["今日"],"pronunciations":["今日"]}}})";
    // The JSON is captured by value because the returned loader outlives this function's locals.
    return [contextual](const QString& path) -> QByteArray {
        if (path == QLatin1String(kJapaneseReadingsAsset)) {
            return gzip(R"({"readings":{"私":"わたし","学生":"がくせい","日本":"にほん","東京":"とうきょう",)"
                        R"("今日":"きょう","晴":"は","かな":"かな","bad":7}})");
        }
        return gzip(QByteArray::fromStdString(contextual));
    };
}

class JapaneseReadingsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { JapaneseReadings::ensureLoaded(fakeAssets()); }
};

// A null QString in pronunciations stands for a word expected to have no reading.
struct SegmentationCase {
    const char* text;
    QStringList words;
    QStringList pronunciations;
};

TEST_F(JapaneseReadingsTest, DictionarySegmentation) {
    // The cases also pin down punctuation and small kana: "日本、" keeps its comma in the word but
    // not in the reading, an opening "「" vanishes, and "きょ" stays one unit.
    const QList<SegmentationCase> cases{
        {"私は学生です",
         {u("私"), u("は"), u("学生"), u("で"), u("す")},
         {u("わたし"), QString(), u("がくせい"), u("で"), u("す")}},
        {"きょう", {u("きょ"), u("う")}, {u("きょ"), u("う")}},
        {"日本、東京。", {u("日本、"), u("東京。")}, {u("にほん"), u("とうきょう")}},
        {"「日本", {u("日本")}, {u("にほん")}},
        {"ABC123です", {u("ABC123"), u("で"), u("す")}, {u("ABC123"), u("で"), u("す")}},
        {"猫 を", {u("猫"), u("を")}, {QString(), QString()}},
        {"かな", {u("か"), u("な")}, {u("か"), u("な")}},  // a match needs a kanji
    };
    for (const SegmentationCase& c : cases) {
        const JapaneseAnalysisText analysis = JapaneseReadings::analyze(u(c.text));
        EXPECT_EQ(analysis.words, c.words) << c.text;
        EXPECT_EQ(analysis.pronunciations, c.pronunciations) << c.text;
    }
    EXPECT_EQ(JapaneseReadings::analyze(u("私は")).spacedText(), u("私 は"));
}

TEST_F(JapaneseReadingsTest, ContextualRecordsNeedTheirHash) {
    EXPECT_EQ(JapaneseReadings::analyze(kBody, u("curated")),
              (JapaneseAnalysisText{{u("今日は"), u("晴れです。")}, {u("きょうは"), u("はれです")}}));
    // One added character changes the body's hash, so the curated record no longer applies and the
    // dictionary splits off "今日" instead of "今日は".
    const JapaneseAnalysisText edited = JapaneseReadings::analyze(kBody + u("よ"), u("curated"));
    EXPECT_EQ(edited.words.first(), u("今日"));
    EXPECT_EQ(edited.words.last(), u("よ"));
    // A record whose readings hold a kanji was dropped at load.
    EXPECT_EQ(JapaneseReadings::analyze(kBody, u("kanji_reading")).words.first(), u("今日"));
    EXPECT_EQ(JapaneseReadings::analyze(kBody, u("unknown")).words.first(), u("今日"));
    // The "bad" entry holds the number 7, not text, and must not reach the loaded dictionary.
    EXPECT_FALSE(JapaneseReadings::value()->contains(u("bad")));
}

TEST_F(JapaneseReadingsTest, LanguageAndPrepare) {
    EXPECT_TRUE(JapaneseReadings::supportsLanguage(u(" JA-JP ")));
    EXPECT_TRUE(JapaneseReadings::supportsLanguage(u("ja")));
    // Case and surrounding blanks are tolerated, but an underscore is not accepted as the region
    // separator.
    EXPECT_FALSE(JapaneseReadings::supportsLanguage(u("ja_JP")));
    EXPECT_FALSE(JapaneseReadings::supportsLanguage(std::nullopt));
    EXPECT_FALSE(JapaneseReadings::prepare(u("私"), u("en")).result());
    EXPECT_FALSE(JapaneseReadings::prepare(u("  "), u("ja")).result());
    EXPECT_EQ(JapaneseReadings::prepare(u("私"), u("ja")).result()->pronunciations, QStringList{u("わたし")});
}

TEST(Gunzip, RejectsWhatIsNotWholeGzip) {
    const QByteArray packed = gzip("hello");
    EXPECT_EQ(gunzip(packed), QByteArray("hello"));
    // A gzip trailer is eight bytes long, so cutting three leaves the compressed data complete and
    // damages only the trailer.
    EXPECT_FALSE(gunzip(packed.left(packed.size() - 3)));
    EXPECT_FALSE(gunzip("plain text"));
    EXPECT_FALSE(gunzip(QByteArray()));
}

}  // namespace
}  // namespace tarvello::app
