// How the Linux box's text is cut into the view's pieces: which wrap at characters,
// where a long paragraph or a long cluster is cut, what is measured, and how the rest
// goes into the view a bounded part at a time.
#include "box_body.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{
const std::string kRun(kLongestWordBytes + 1, 'x'); // too long to wrap at words
const std::string kWord(kLongestWordBytes, 'x');    // just short enough

std::string Repeated(const std::string &part, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}

int Size(const std::string &text)
{
    return static_cast<int>(text.size());
}

const std::string kIdeographs = Repeated("日本語、", 300); // 3,600 bytes, no blank
// Leading consonants (three bytes each), one cluster, longer than kLongestClusterBytes.
const std::string kJamo = Repeated("\u1100", kLongestClusterBytes / 3 + 50);
// One letter under 300 accents (two bytes each): more than twice kMostMarkBytes.
const std::string kMarks = "a" + Repeated("\u0301", 300);
// 80 women joined by zero-width joiners: one cluster of 557 bytes.
std::string EmojiChain()
{
    std::string chain = "\U0001F469";
    for (int i = 1; i < 80; ++i)
        chain += "\u200D\U0001F469";
    return chain;
}
const std::string kChain = EmojiChain();
// A word of six letters, each under 100 accents: 1,206 bytes, no break inside.
const std::string kAccentedWord = Repeated("e" + Repeated("\u0301", 100), 6);
// Where a cluster from `start` is cut: after the first character ending past
// kLongestClusterBytes, characters of `size` bytes from `first`.
constexpr int ClusterCut(int start, int first, int size)
{
    int at = first;
    while (at - start <= kLongestClusterBytes)
        at += size;
    return at;
}
// Where kMarks is cut from `start` (a mark's start or the letter's): before the mark
// that follows more than kMostMarkBytes of them.
constexpr int MarksCut(int start)
{
    return start + (start == 0 ? 1 : 0) + kMostMarkBytes + 2;
}
const std::string kProse = Repeated("word ", 1000); // 5,000 bytes in one paragraph
const std::string kLongRun = Repeated(kRun, 10);    // 5,130 bytes, no break at all

struct Case
{
    const char *name;
    std::string text;
    int start;
    BodyPiece piece;
};

const Case kCases[] = {
    {"OnlyParagraph", "one two", 0, {0, 7, false, false}},
    {"FirstOfTwoHoldsItsLineFeed", "one\ntwo", 0, {0, 4, false, false}},
    {"SecondOfTwo", "one\ntwo", 4, {4, 7, false, false}},
    {"CarriageReturnEnds", "one\rtwo", 0, {0, 4, false, false}},
    {"CrLfIsOneBreak", "one\r\ntwo", 0, {0, 5, false, false}},
    {"AfterCrLf", "one\r\ntwo", 5, {5, 8, false, false}},
    {"EmptyLine", "a\n\nb", 2, {2, 3, false, false}},
    {"LongRun", "a " + kRun + " b", 0, {0, Size(kRun) + 4, true, false}},
    {"LongestWordWrapsAtWords", "a " + kWord + " b", 0, {0, Size(kWord) + 4, false, false}},
    {"BlanksAndTabsBreakRuns",
     kWord + " " + kWord + "\t" + kWord,
     0,
     {0, 3 * Size(kWord) + 2, false, false}},
    {"RunInTheNextParagraphOnly", "a\n" + kRun, 0, {0, 2, false, false}},
    {"RunInItsOwnParagraph", "a\n" + kRun, 2, {2, Size(kRun) + 2, true, false}},
    // Lines may break between ideographs (never before 、): no run is long.
    {"IdeographsWrapAtWords", kIdeographs, 0, {0, Size(kIdeographs), false, false}},
    // A cluster longer than kLongestClusterBytes is cut after the character that makes
    // it longer (three bytes each), one with more than kMostMarkBytes of marks after the
    // mark that makes them more (one byte, then two each).
    {"JamoClusterCut", kJamo + " b", 0, {0, ClusterCut(0, 0, 3), true, true}},
    {"MarksOnOneLetterCut", kMarks, 0, {0, MarksCut(0), true, true}},
    // The text before the word holding such a cluster is a piece of its own, wrapping
    // as it would.
    {"TextBeforeTheClustersWordApart", "one two " + kMarks, 0, {0, 8, false, true}},
    {"ClustersWordFromItsStart", "one two " + kMarks, 8, {8, 8 + MarksCut(0), true, true}},
    {"MarksCutAgainFromTheCut",
     kMarks,
     MarksCut(0),
     {MarksCut(0), MarksCut(MarksCut(0)), true, true}},
    {"MarksRestAfterTheCuts",
     kMarks,
     MarksCut(MarksCut(0)),
     {MarksCut(MarksCut(0)), Size(kMarks), false, false}},
    // A chain of joined emoji (no marks) is kept whole up to kLongestClusterBytes, and a
    // run longer than kLongestWordBytes only for its clusters wraps at words.
    {"LongClusterWrapsAtWords", "a " + kChain + " b", 0, {0, Size(kChain) + 4, false, false}},
    {"WordOfLongClustersWrapsAtWords",
     "a " + kAccentedWord + " b",
     0,
     {0, Size(kAccentedWord) + 4, false, false}},
    // A paragraph longer than kPieceBytes ends its piece after its last blank inside.
    {"LongParagraphCutAfterABlank", kProse, 0, {0, 4095, false, true}},
    {"LongParagraphsRest", kProse, 4095, {4095, Size(kProse), false, false}},
    {"LongRunCutBetweenCharacters", kLongRun, 0, {0, 4095, true, true}},
    // A run of blanks stays on one line (no line breaks inside it): each blank after the
    // first counts eight bytes, and the run is cut between two of them.
    {"TabRunCutSooner", std::string(2000, '\t') + "x", 0, {0, 512, true, true}},
    {"PieceBytesAndItsLineFeed",
     std::string(kPieceBytes, 'x') + "\nb",
     0,
     {0, kPieceBytes + 1, true, false}},
};

class PieceAtTest : public testing::TestWithParam<Case>
{
};

TEST_P(PieceAtTest, FindsThePiece)
{
    const Case &c = GetParam();
    const BodyPiece found = PieceAt(c.text.c_str(), Size(c.text), c.start);
    EXPECT_EQ(found.start, c.piece.start);
    EXPECT_EQ(found.end, c.piece.end);
    EXPECT_EQ(found.wrapsAtCharacters, c.piece.wrapsAtCharacters);
    EXPECT_EQ(found.hiddenBreak, c.piece.hiddenBreak);
}

INSTANTIATE_TEST_SUITE_P(Cases, PieceAtTest, testing::ValuesIn(kCases), CaseName());

TEST(LeadingLength, AllOfAShortText)
{
    const std::string text = Repeated("line\n", 100);
    EXPECT_EQ(LeadingLength(text.c_str(), Size(text)), Size(text));
}

TEST(LeadingLength, NeverBetweenCarriageReturnAndLineFeed)
{
    const std::string text = "b" + Repeated(std::string(30, 'a') + "\r\n", 600);
    const int length = LeadingLength(text.c_str(), Size(text));
    EXPECT_GE(length, kLeadingBytes);
    EXPECT_LT(length, Size(text));
    EXPECT_EQ(text[static_cast<size_t>(length) - 1], '\n');
}

TEST(LeadingLength, WholePiecesOfALongParagraph)
{
    const std::string text = Repeated(kProse, 5);
    const int length = LeadingLength(text.c_str(), Size(text));
    EXPECT_GE(length, kLeadingBytes);
    EXPECT_LE(length, kLeadingBytes + kPieceBytes);
    EXPECT_EQ(text[static_cast<size_t>(length) - 1], ' ');
}

TEST(SplitForMeasuring, SetsRunsApartInOrder)
{
    const std::string text = "one\n" + kRun + "\ntwo\r\n" + kRun + "x\nthree";
    const MeasuredParts parts = SplitForMeasuring(text.c_str(), Size(text));
    EXPECT_EQ(parts.wrapAtWords, "one\ntwo\r\nthree");
    EXPECT_EQ(parts.wrapAtCharacters, kRun + "\n" + kRun + "x\n");
}

TEST(SplitForMeasuring, EndsALineWhereTheViewDoes)
{
    const MeasuredParts parts = SplitForMeasuring(kProse.c_str(), Size(kProse));
    // Cut for its length only, the paragraph is shown whole (the view is cut where it
    // breaks a line), and measured so.
    EXPECT_EQ(parts.wrapAtWords, kProse);
    EXPECT_EQ(parts.wrapAtCharacters, "");
}

std::string BufferText(GtkTextBuffer *buffer, bool hidden)
{
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    g_autofree gchar *text = gtk_text_buffer_get_text(buffer, &start, &end, hidden);
    return text;
}

// The rest of a long text goes in over several turns, each adding a bounded part; the
// buffer's text, without the invisible line feeds, is the text.
TEST(AppendRestLater, BoundedPartsUntilTheTextIsWhole)
{
    const std::string text = Repeated(kProse, 40) + "\n" + Repeated("line\r\n", 20000) + kMarks;
    BoxBody body = {};
    StartBody(&body, text.c_str());
    EXPECT_EQ(body.shown, LeadingLength(text.c_str(), Size(text)));
    AppendRestLater(&body);
    int turns = 0;
    while (!BodyIsWhole(&body))
    {
        const int before = body.shown;
        g_main_context_iteration(nullptr, TRUE);
        EXPECT_LE(body.shown - before, kAppendBytes + kPieceBytes + 2);
        ASSERT_LT(++turns, 100);
    }
    EXPECT_GT(turns, 3);
    EXPECT_EQ(body.appending, 0u);
    g_autofree gchar *whole = TextBetween(&body, 0, G_MAXINT);
    EXPECT_EQ(whole, text);
    EXPECT_GT(BufferText(body.buffer, true).size(), text.size()); // the cluster's cuts
    EndBody(&body);
}

TEST(AppendRestLater, NothingAfterStopping)
{
    const std::string text = Repeated(kProse, 20);
    BoxBody body = {};
    StartBody(&body, text.c_str());
    const int leading = body.shown;
    AppendRestLater(&body);
    StopAppending(&body);
    while (g_main_context_iteration(nullptr, FALSE))
    {
    }
    EXPECT_EQ(body.shown, leading);
    EndBody(&body);
}

// Every cut of a long paragraph lands where the whole text may break a line, wherever
// the whole text has a break in the piece: the break rules see enough of the paragraph
// on either side (Thai words are found by dictionary, and a window's edge would end a
// word there; Pango finds no breaks inside Lao, Khmer or Myanmar words, so those are cut
// between clusters).
class CutsTest : public testing::TestWithParam<std::pair<const char *, std::string>>
{
};

TEST_P(CutsTest, LandWhereTheWholeTextBreaks)
{
    const std::string &text = GetParam().second;
    const int characters = static_cast<int>(g_utf8_strlen(text.c_str(), Size(text)));
    std::vector<PangoLogAttr> attrs(static_cast<size_t>(characters) + 1);
    pango_get_log_attrs(text.c_str(), Size(text), -1, pango_language_get_default(), attrs.data(),
                        characters + 1);
    int cuts = 0;
    for (int offset = 0; offset < Size(text);)
    {
        const BodyPiece piece = PieceAt(text.c_str(), Size(text), offset);
        const long from = g_utf8_pointer_to_offset(text.c_str(), text.c_str() + offset);
        const long to = g_utf8_pointer_to_offset(text.c_str(), text.c_str() + piece.end);
        offset = piece.end;
        if (!piece.hiddenBreak) continue;
        ++cuts;
        bool breaks = false;
        for (long i = from + 1; i <= to; ++i)
            breaks = breaks || attrs[static_cast<size_t>(i)].is_line_break;
        const PangoLogAttr &cut = attrs[static_cast<size_t>(to)];
        EXPECT_TRUE(breaks ? cut.is_line_break : cut.is_cursor_position)
            << "cut at character " << to;
    }
    EXPECT_GE(cuts, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, CutsTest,
    testing::Values(std::make_pair("Thai", Repeated("สวัสดีชาวโลกภาษาไทยไม่มีช่องว่างระหว่างคำ", 300)),
                    std::make_pair("Lao", Repeated("ສະບາຍດີຊາວໂລກພາສາລາວບໍ່ມີຍະຫວ່າງ", 300)),
                    std::make_pair("Khmer", Repeated("សួស្តីពិភពលោកភាសាខ្មែរគ្មានចន្លោះ", 300)),
                    std::make_pair("Myanmar", Repeated("မင်္ဂလာပါကမ္ဘာမြန်မာဘာသာစကား", 300)),
                    std::make_pair("Prose", Repeated("word ", 3000))),
    [](const testing::TestParamInfo<std::pair<const char *, std::string>> &script) {
        return std::string(script.param.first);
    });

// The text's offsets and the buffer's, through the body's cuts: each cut's two
// characters (its invisible line feed and its direction mark) count as the text's
// character after it; any int maps soundly.
TEST(BodyOffsets, MapThroughTheCuts)
{
    // Two clusters too long for a piece, in one word: each cut (no view is needed for such
    // cuts).
    const std::string text = "word" + kMarks + "and" + kMarks + " end";
    BoxBody body = {};
    StartBody(&body, text.c_str());
    ASSERT_EQ(body.cuts->len, 4u);
    const BodyCut first = g_array_index(body.cuts, BodyCut, 0);
    const BodyCut second = g_array_index(body.cuts, BodyCut, 1);
    EXPECT_EQ(BufferOffsetOf(&body, first.character - 1), first.character - 1);
    EXPECT_EQ(BufferOffsetOf(&body, first.character), first.character + kCutCharacters);
    EXPECT_EQ(TextOffsetOf(&body, first.character), first.character);     // the line feed
    EXPECT_EQ(TextOffsetOf(&body, first.character + 1), first.character); // the mark
    EXPECT_EQ(TextOffsetOf(&body, first.character + 2), first.character); // after it
    EXPECT_EQ(TextOffsetOf(&body, first.character + 3), first.character + 1);
    EXPECT_EQ(BufferOffsetOf(&body, second.character), second.character + 2 * kCutCharacters);
    EXPECT_EQ(CutAt(&body, first.character), 0);
    EXPECT_EQ(CutAt(&body, first.character + 1), -1);
    const int characters = static_cast<int>(g_utf8_strlen(text.c_str(), Size(text)));
    EXPECT_EQ(TextOffsetOf(&body, gtk_text_buffer_get_char_count(body.buffer)), characters);
    EXPECT_EQ(BufferOffsetOf(&body, G_MAXINT), G_MAXINT); // no int passed
    EXPECT_EQ(BufferOffsetOf(&body, G_MAXINT - 3), G_MAXINT);
    EXPECT_EQ(BufferOffsetOf(&body, -5), -5);
    EXPECT_EQ(TextOffsetOf(&body, G_MAXINT),
              G_MAXINT - static_cast<int>(body.cuts->len) * kCutCharacters);
    EXPECT_EQ(ByteOffsetOf(&body, second.character), second.byte);
    g_autofree gchar *across = TextBetween(&body, first.character - 1, second.character + 1);
    // The characters on either side of the cuts are accents, two bytes each.
    EXPECT_EQ(std::string(across), text.substr(static_cast<size_t>(first.byte) - 2,
                                               static_cast<size_t>(second.byte - first.byte) + 4));
    g_autofree gchar *reversed = TextBetween(&body, G_MAXINT, G_MININT);
    EXPECT_EQ(std::string(reversed), text);
    EndBody(&body);
}

// The rest of a text beyond its measured part: where its widest lines and longest runs
// of blanks begin, and its lines.
TEST(SurveyRest, FindsTheWidestLinesAndRunsOfBlanks)
{
    const std::string lines = Repeated("short line\n", 2000);
    const std::string text = lines + "a much longer line than the others, at the end\n" +
                             Repeated("x", 20) + std::string(30, '\t') + "y\nlast";
    RestSurvey survey = SurveyRest(text.c_str(), 0, Size(text), ColumnWidths());
    EXPECT_EQ(survey.lines, 2003);
    EXPECT_TRUE(survey.widths.empty()); // more lines than surveyed
    const int longLine = Size(lines), tabs = Size(lines) + 47 + 20;
    const std::vector<int> widest(survey.widest, survey.widest + survey.widestCount);
    EXPECT_NE(std::find(widest.begin(), widest.end(), longLine), widest.end());
    EXPECT_NE(std::find(widest.begin(), widest.end(), tabs), widest.end());
    EXPECT_TRUE(std::is_sorted(widest.begin(), widest.end()));

    RestSurvey few = SurveyRest(text.c_str(), longLine, Size(text), ColumnWidths());
    EXPECT_EQ(few.lines, 3);
    ASSERT_FALSE(few.widths.empty());
    EXPECT_EQ(few.widths, (std::vector<int>{46, 20 + 4 + 29 * 8 + 1, 4}));
}

// What a piece's explicit bidi controls hold open at most, counted as the bidi
// algorithm counts them.
int DeepestLevels(const std::string &piece)
{
    std::vector<bool> open; // isolate or not
    int deepest = 0;
    for (const char *at = piece.c_str(); *at != '\0'; at = g_utf8_next_char(at))
    {
        const gunichar c = g_utf8_get_char(at);
        if ((c >= 0x202A && c <= 0x202E && c != 0x202C) || (c >= 0x2066 && c <= 0x2068))
            open.push_back(c >= 0x2066);
        else if (c == 0x202C && !open.empty() && !open.back())
            open.pop_back();
        else if (c == 0x2069 && std::find(open.begin(), open.end(), true) != open.end())
        {
            while (!open.back())
                open.pop_back();
            open.pop_back();
        }
        deepest = std::max(deepest, static_cast<int>(open.size()));
    }
    return deepest;
}

// No piece holds more bidi levels open than kDeepestBidi (libfribidi 1.0.8 reads freed
// memory on deeper ones), whatever the controls.
TEST(PieceAt, HoldsNoMoreBidiLevelsOpenThanTheDeepest)
{
    const std::string rle = "\u202B", rli = "\u2067", pdf = "\u202C", pdi = "\u2069";
    const std::string texts[] = {
        Repeated(rle, 200) + "abc",
        Repeated(rle + "שלום " + rli + "hello ", 100),
        Repeated(rle + rli + "x" + pdi + pdf + rle + "y ", 300),
        Repeated(rli + rle + "x " + pdf, 400),
        // The shortest text found that makes libfribidi 1.0.8 read freed memory (valgrind),
        // from 120 KB of mixed text: 74 levels open at its deepest.
        "\u202b\u2067\u2067\u2067\u202b\u2067\u202e\u202e\u2068\u05d0\u2067\u2066\u2066\u2066"
        "\u202d\u2068\u2066\u202a\u2066\u2068\u202b\u2067\u2066\u2068\u202d\u2067\u2067\u2067"
        "\u202b\u2067\u2066\u2068\u2068\u202e\u202a\u202d\u202d\u2066\u2066\u2069\u2069\u202a"
        "\u202d\u2066\u202d\u2066\u2066\u2066\u2069\u202d\u2066\u202d\u2068\u2068\u2068\u202e"
        "\u202b\u2068\u202e\u05d0\u2068\u2068\u2066\u2068\u2067\u2068\u202e\u202e\u202a\u202d"
        "\u200f\u2068\u2066\u202d\u2066\u2066\u2069\u202d\u202b\u2066 \u202c\u2068a",
    };
    for (const std::string &text : texts)
    {
        int pieces = 0;
        for (int offset = 0; offset < Size(text); ++pieces)
        {
            const BodyPiece piece = PieceAt(text.c_str(), Size(text), offset);
            ASSERT_GT(piece.end, offset);
            EXPECT_LE(DeepestLevels(text.substr(static_cast<size_t>(offset),
                                                static_cast<size_t>(piece.end - offset))),
                      kDeepestBidi);
            offset = piece.end;
        }
        EXPECT_GT(pieces, 1);
    }
}
TEST(BidiSafeLength, EndsBeforeTheControlOpeningOneLevelTooMany)
{
    const std::string rle = "\u202B", rli = "\u2067", pdf = "\u202C", pdi = "\u2069";
    struct Title
    {
        std::string text;
        int safe; // bytes
    };
    const Title cases[] = {
        {"plain title", 11},
        {Repeated(rle, kDeepestBidi) + "x", kDeepestBidi * 3 + 1},
        {Repeated(rle, kDeepestBidi + 10) + "x", kDeepestBidi * 3},
        {Repeated(rli + "ab" + pdi, 500), 500 * 8}, // each closed again: never deep
        {Repeated(rli + rle + pdi, 500), 500 * 9},  // a PDI closes the embedding inside too
        {Repeated(rle, kDeepestBidi) + pdf + rli, kDeepestBidi * 3 + 6},
    };
    for (const Title &c : cases)
    {
        EXPECT_EQ(BidiSafeLength(c.text.c_str(), Size(c.text)), c.safe) << c.text.size();
        EXPECT_LE(DeepestLevels(c.text.substr(0, static_cast<size_t>(c.safe))), kDeepestBidi);
    }
}
} // namespace
