// Links: which texts are links, what is opened for them, and Ctrl+click in the editors.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <random>

#include "fuzz/link_reference.h"
#include "tests/common/test_rows.h"
#include "text/editable_text.h"
#include "ui/AppErrors.h"
#include "ui/LineView.h"
#include "ui/ShellOpen.h"
#include "ui/UriHighlighter.h"
#include "ui/UriOpener.h"

namespace {

// One line of text and the links expected in it, from left to right. An empty list says that the
// line holds no link, as for `user@localhost`.
struct LinkCase {
  const char* line;
  std::vector<const char*> links;
};

// Cuts the links out of the line by the positions FindLinks gives, so a wrong start or length
// shows up as a wrong text in the comparison.
std::vector<std::string> LinkTexts(const QString& line) {
  std::vector<std::string> texts;
  for (const UriLink& link : FindLinks(line))
    texts.push_back(line.mid(link.start, link.length).toStdString());
  return texts;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LinkCase. Without it a failing row would be printed as raw bytes instead of its line.
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.line; }

const LinkCase kLinkLines[] = {
    // Every scheme, in any case.
    {"ftp://a.b/c", {"ftp://a.b/c"}},
    {"gopher://a", {"gopher://a"}},
    {"see http://example.com/x?y=1&z=2 now", {"http://example.com/x?y=1&z=2"}},
    {"HTTPS://Example.COM/", {"HTTPS://Example.COM/"}},
    {"mailto:someone@example.com", {"mailto:someone@example.com"}},
    {"news:comp.lang.c", {"news:comp.lang.c"}},
    {"nntp://h/g", {"nntp://h/g"}},
    {"prospero://h/p", {"prospero://h/p"}},
    {"TeLnEt://host", {"TeLnEt://host"}},
    {"wais://h/d", {"wais://h/d"}},
    {"file://x/y smb://z", {}},
    // A scheme alone, or inside a word, is no link.
    {"http:// mailto:", {}},
    {"xhttp://a.b", {}},
    {"url=http://a.b/", {"http://a.b/"}},
    // www addresses need one more dot.
    {"www.example.com", {"www.example.com"}},
    {"WWW.Example.co.jp/path", {"WWW.Example.co.jp/path"}},
    {"www.example", {}},
    {"www.example.", {}},
    {"(www.a.b)", {"www.a.b"}},
    {"awww.a.b", {}},
    // Bare e-mail addresses.
    {"mail john.doe@example.com today", {"john.doe@example.com"}},
    {"to:x+y@a.b.", {"x+y@a.b"}},
    {"user@localhost", {}},
    {"@example.com", {}},
    {"user@.com", {}},
    // Where a link ends.
    {"http://a.b/c d", {"http://a.b/c"}},
    {"http://a.b/\"q\"", {"http://a.b/"}},
    {"<http://a.b/c>", {"http://a.b/c"}},
    {"http://a.b/c[1]", {"http://a.b/c"}},
    {"http://a.b/c\\d", {"http://a.b/c"}},
    {"http://a.b/^`{|}", {"http://a.b/"}},
    {"http://a.b/c\td", {"http://a.b/c"}},
    {"http://a.b/cあ", {"http://a.b/c"}},
    {"http://a.b/c\u00E9", {"http://a.b/c"}},
    {"http://a.b/c..d", {"http://a.b/c"}},
    {"http://a.b/c/../d", {"http://a.b/c/../d"}},
    {"http://a.b/c/..d", {"http://a.b/c/"}},
    {"http://a.b/c../d", {"http://a.b/c"}},
    // What is stripped from the end, repeatedly.
    {"http://a.b/c!#%&()*+,-.:;=?_~@", {"http://a.b/c"}},
    {"(see http://a.b/c).", {"http://a.b/c"}},
    {"http://a.b/c/", {"http://a.b/c/"}},
    {"http://a.b/$'", {"http://a.b/$'"}},
    // Several in a line.
    {"http://a.b www.c.d e@f.g", {"http://a.b", "www.c.d", "e@f.g"}},
};

class LinksInALine : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinksInALine, SchemesWwwAndEmailWhereTheyEndAndWhatTheyLoseAtTheEnd) {
  const LinkCase& c = GetParam();
  const QString line = QString::fromUtf8(c.line);
  // Copied into strings so that the comparison is by content; two vectors of `const char*` would
  // compare addresses.
  std::vector<std::string> expected(c.links.begin(), c.links.end());
  EXPECT_EQ(LinkTexts(line), expected) << c.line;
}

INSTANTIATE_TEST_SUITE_P(FindLinks, LinksInALine, ::testing::ValuesIn(kLinkLines));

TEST(FindLinks, KindsAndPositions) {
  // The starts expected below follow from the lengths: `a ` puts the first link at 2, its 10
  // characters and a blank put the second at 13, and 7 more and a blank put the third at 21.
  const QString line = QStringLiteral("a http://x.y www.x.y m@x.y");
  const QVector<UriLink> links = FindLinks(line);
  // Fatal, because the lines below index the first three links.
  ASSERT_EQ(links.size(), 3);
  EXPECT_EQ(links[0].start, 2);
  EXPECT_EQ(links[0].kind, UriLink::Scheme);
  EXPECT_EQ(links[1].start, 13);
  EXPECT_EQ(links[1].kind, UriLink::Www);
  EXPECT_EQ(links[2].start, 21);
  EXPECT_EQ(links[2].length, 5);
  EXPECT_EQ(links[2].kind, UriLink::Email);
}

// Lines made of the pieces where links start, break and lose their ends, so that random
// lines are full of near-links; the fast finder must agree with the plain reference.
TEST(FindLinks, SameLinksAsThePlainReferenceOnRandomLines) {
  const char* const pieces[] = {
      "http://", "HTTPS://", "mailto:", "news:", "wais://", "www.", "WWW.", "a",  "Z",
      "0",       ".",        "..",      "/../",  "/",       "@",    "-",    "_",  "+",
      "%",       "=",        "&",       "!",     "(",       ")",    " ",    "\"", "\xfd",
      "\xfe",    "\xff",     "\t",      "..d",   "/..",     "x@y.z"};
  // A fixed seed gives the same lines on each run, so a failure can be repeated.
  std::mt19937 random(20261215);
  for (int round = 0; round < 20000; ++round) {
    std::string data;
    // From 0 to 23 pieces, so the empty line is tried too.
    const int count = static_cast<int>(random() % 24);
    for (int i = 0; i < count; ++i) data += pieces[random() % std::size(pieces)];
    // An empty result stands for agreement; otherwise the returned text appears in the failure,
    // beside the data that caused it.
    EXPECT_EQ(quelbrin::fuzz::CheckLinks(data), "") << data;
    // EXPECT_EQ does not leave the loop by itself. Stopping at the first disagreement keeps one
    // fault from being reported thousands of times.
    if (HasFailure()) break;
  }
  // The QString form the editors use finds the same links.
  const QString line = QStringLiteral("x http://a.b/c/../d..e www.f.g. h@i.j ſ://k");
  // The same UTF-16 units in the type the reference takes, with the length passed along. Both
  // finders therefore count positions in the same units, and these can be compared directly.
  const std::u16string text(reinterpret_cast<const char16_t*>(line.utf16()),
                            static_cast<std::size_t>(line.size()));
  const std::vector<UriLink> plain = quelbrin::fuzz::FindLinksReference(text);
  const QVector<UriLink> links = FindLinks(line);
  // Fatal, since the loop indexes both lists by the reference's count.
  ASSERT_EQ(static_cast<std::size_t>(links.size()), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(links[static_cast<qsizetype>(i)].start, plain[i].start);
    EXPECT_EQ(links[static_cast<qsizetype>(i)].length, plain[i].length);
  }
}

// The e-mail kind also covers text that already begins with `mailto:` in some case. Such text must
// come back unchanged, with its capitals and without a second prefix.
TEST(LinkTarget, PrefixesAddressesWithoutScheme) {
  EXPECT_EQ(LinkTarget(QStringLiteral("www.a.b"), UriLink::Www), QStringLiteral("http://www.a.b"));
  EXPECT_EQ(LinkTarget(QStringLiteral("m@a.b"), UriLink::Email), QStringLiteral("mailto:m@a.b"));
  EXPECT_EQ(LinkTarget(QStringLiteral("MAILTO:m@a.b"), UriLink::Email),
            QStringLiteral("MAILTO:m@a.b"));
  EXPECT_EQ(LinkTarget(QStringLiteral("ftp://a.b"), UriLink::Scheme), QStringLiteral("ftp://a.b"));
}

// --- In the editors --------------------------------------------------------------------

// The two panes with one highlighter and an opener each; the output's opener keeps the
// visited list that both panes are drawn by.
class Links : public ::testing::Test {
 protected:
  void SetUp() override {
    // Takes the place of the desktop: the address is recorded and the result chosen by the test is
    // returned. openResult_ is read at the time of the call, so a test may set it after SetUp.
    quelbrin::SetShellOpenHandler([this](const QString& address) {
      opened_.push_back(address.toStdString());
      return openResult_;
    });
    quelbrin::SetMessageHandler([this](quelbrin::MessageKind kind, const QString& text) {
      messages_.emplace_back(kind, text.toStdString());
    });
    auto* layout = new QHBoxLayout(&window_);
    layout->addWidget(input_ = new LineView);
    layout->addWidget(output_ = new LineView);
    input_->SetEditableText(&inputText_);
    output_->SetSource(&outputText_);
    highlighter_ = new UriHighlighter(&window_);
    inputOpener_ = new UriOpener(input_, highlighter_, &window_);
    outputOpener_ = new UriOpener(output_, highlighter_, &window_);
    // Only the output opener's list reaches the shared highlighter. A click in the output thus
    // recolours both panes, while one in the input recolours neither.
    highlighter_->SetVisitedSource(outputOpener_->Visited());
    for (LineView* view : {input_, output_}) {
      view->SetHighlighter(highlighter_);
      SetLines(view, {"go to www.example.com or m@x.y now", "plain"});
    }
    window_.resize(900, 300);
    window_.show();
    window_.activateWindow();
    // The tests set the keyboard focus, which needs an active window. A fatal failure here keeps
    // the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }
  void TearDown() override {
    // Both handlers hold `this`, so they have to be replaced before the fixture is destroyed; a
    // later call would otherwise write into a dead object.
    quelbrin::SetShellOpenHandler({});
    quelbrin::SetMessageHandler({});
  }

  // Replaces the pane's lines as Open does.
  void SetLines(LineView* view, const std::vector<std::string>& lines) {
    quelbrin::text::LineStore store;
    for (const std::string& line : lines) store.AppendLine(line);
    (view == input_ ? inputText_ : outputText_).Load(std::move(store));
    // Comes after Load, so that the view starts afresh on the new lines and not on the ones just
    // replaced.
    view->Reset();
  }

  // The viewport point over character `column` of line 0.
  static QPoint PointAt(LineView* view, int column) {
    const QRect before = view->CaretRect({0, column});
    const QRect after = view->CaretRect({0, column + 1});
    // Halfway between the carets on either side of the character: carets at x 60 and 70 give 65. A
    // point on a caret itself would lie on the border of two characters.
    return QPoint((before.left() + after.left()) / 2, before.center().y());
  }

  // `moved` shifts the release away from the press, in pixels; the default is a click on one spot.
  static void CtrlClick(LineView* view, int column, QPoint moved = {}) {
    view->setFocus();
    const QPoint at = PointAt(view, column);
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::ControlModifier, at + moved);
  }

  // The format drawn at character `column` of line 0.
  static QTextCharFormat FormatAt(LineView* view, int column) {
    return view->CharacterFormat({0, column});
  }

  // Declared before the window, whose panes read them until it has gone.
  quelbrin::text::EditableText inputText_;
  quelbrin::text::EditableText outputText_;
  QWidget window_;
  // The views, the highlighter and the openers belong to window_ through Qt's parent links and are
  // deleted with it, so nothing here deletes them.
  LineView* input_ = nullptr;
  LineView* output_ = nullptr;
  UriHighlighter* highlighter_ = nullptr;
  UriOpener* inputOpener_ = nullptr;
  UriOpener* outputOpener_ = nullptr;
  // Destroyed before window_, being declared after it. That is harmless to the handlers that
  // append here and to messages_, because TearDown has already removed them.
  std::vector<std::string> opened_;
  quelbrin::ShellOpenResult openResult_ = quelbrin::ShellOpenResult::Opened;
  std::vector<std::pair<quelbrin::MessageKind, std::string>> messages_;
};

// Both columns hold for the line SetUp loads: `go to ` is 6 characters, and 15 for the address
// plus 4 for ` or ` lead to 25. A test that loads other lines cannot use them.
constexpr int kWww = 6;     // where www.example.com starts in line 0
constexpr int kEmail = 25;  // where m@x.y starts

TEST_F(Links, DrawsLinksBlueAndUnderlined) {
  for (LineView* view : {input_, output_}) {
    const QTextCharFormat format = FormatAt(view, kWww + 3);
    EXPECT_EQ(format.foreground().color(), QColor(0, 0, 255));
    EXPECT_TRUE(format.fontUnderline());
    // Column 2 is the blank after `go`, outside both links.
    EXPECT_FALSE(FormatAt(view, 2).fontUnderline());
  }
}

TEST_F(Links, CtrlClickInTheOutputOpensWithPrefixAndMarksVisitedInBothEditors) {
  CtrlClick(output_, kWww + 3);
  EXPECT_EQ(opened_, std::vector<std::string>{"http://www.example.com"});
  EXPECT_TRUE(outputOpener_->IsVisited(QStringLiteral("www.example.com")));
  for (LineView* view : {input_, output_}) {
    EXPECT_EQ(FormatAt(view, kWww).foreground().color(), QColor(128, 0, 128));
    // The other link of the same line stays blue: visiting is kept per link, not per line.
    EXPECT_EQ(FormatAt(view, kEmail).foreground().color(), QColor(0, 0, 255));
  }
}

// One click on a link and its outcome: `opened` is the address handed to the desktop, and
// `warning` the complete message expected.
struct OpenCase {
  const char* name;
  const char* line;  // a link from its first character
  quelbrin::ShellOpenResult result;
  const char* opened;
  const char* warning;  // empty: none
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

// Takes the parameter through WithParamInterface because Links already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class LinkOpening : public Links, public ::testing::WithParamInterface<OpenCase> {};

// A link the desktop could not open is named in a warning with the reason, once the click
// has been handled.
TEST_P(LinkOpening, WarnsWhenTheOpenerFails) {
  const OpenCase& c = GetParam();
  openResult_ = c.result;
  SetLines(output_, {c.line});
  // The link starts at column 0 here, so column 3 lies inside it whichever row is loaded.
  CtrlClick(output_, 3);
  // Runs what the click left in the event queue. The warning comes only after the click's own
  // handling, so the checks on messages_ have to wait for this.
  QApplication::processEvents();
  // Holds for the failing rows too, since the handler records the address before it returns the
  // result.
  EXPECT_EQ(opened_, std::vector<std::string>{c.opened});
  if (*c.warning == '\0') {
    EXPECT_TRUE(messages_.empty());
  } else {
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].first, quelbrin::MessageKind::Warning);
    EXPECT_EQ(messages_[0].second, c.warning);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkOpening,
    ::testing::Values(OpenCase{"Opened", "www.example.com", quelbrin::ShellOpenResult::Opened,
                               "http://www.example.com", ""},
                      OpenCase{"NotStarted", "www.example.com",
                               quelbrin::ShellOpenResult::NotStarted, "http://www.example.com",
                               "リンク \"http://www.example.com\" を開けません。"
                               "開くアプリケーションが見つからないか、起動できませんでした。"},
                      OpenCase{"NotAnAddress", "www.example.com",
                               quelbrin::ShellOpenResult::NotAnAddress, "http://www.example.com",
                               "リンク \"http://www.example.com\" を開けません。"
                               "アドレスとして読めない形です。"},
                      // Escapes in the link are not taken for the message's own places.
                      OpenCase{"EscapesInTheLink", "http://example.jp/?q=%E3%81%82%1%2",
                               quelbrin::ShellOpenResult::NotStarted,
                               "http://example.jp/?q=%E3%81%82%1%2",
                               "リンク \"http://example.jp/?q=%E3%81%82%1%2\" を開けません。"
                               "開くアプリケーションが見つからないか、起動できませんでした。"}),
    quelbrin::test::ByRowName());

// The input's opener does remember the link, but the highlighter reads the output opener's list,
// so the colour stays blue.
TEST_F(Links, VisitedListOfTheInputOpenerColoursNothing) {
  CtrlClick(input_, kEmail + 1);
  EXPECT_EQ(opened_, std::vector<std::string>{"mailto:m@x.y"});
  EXPECT_TRUE(inputOpener_->IsVisited(QStringLiteral("m@x.y")));
  EXPECT_EQ(FormatAt(input_, kEmail).foreground().color(), QColor(0, 0, 255));
}

TEST_F(Links, OpensNothingWithoutCtrlOffALinkOrAfterAMove) {
  input_->setFocus();
  QTest::mouseClick(input_->viewport(), Qt::LeftButton, Qt::NoModifier, PointAt(input_, kWww + 3));
  CtrlClick(input_, 2);
  // Five pixels along either axis make the click a drag. The last click moves 4 along both and
  // still opens, so the axes are judged separately and not by their sum of 8.
  CtrlClick(input_, kWww + 3, QPoint(5, 0));
  CtrlClick(input_, kWww + 3, QPoint(0, 5));
  EXPECT_TRUE(opened_.empty());
  CtrlClick(input_, kWww + 3, QPoint(4, 4));
  EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(Links, OpensNothingOnSelectedText) {
  // Columns 6 to 16 are selected, and the click at column 9 falls among them.
  input_->SetSelection({0, kWww}, {0, kWww + 10});
  CtrlClick(input_, kWww + 3);
  EXPECT_TRUE(opened_.empty());
}

// The opener stays attached throughout; taking the highlighter off the view is enough to stop both
// the drawing and the opening, and putting it back restores the click.
TEST_F(Links, WithoutTheHighlighterNothingIsALink) {
  output_->SetHighlighter(nullptr);
  CtrlClick(output_, kWww + 3);
  EXPECT_TRUE(opened_.empty());
  EXPECT_FALSE(FormatAt(output_, kWww + 3).fontUnderline());
  output_->SetHighlighter(highlighter_);
  CtrlClick(output_, kWww + 3);
  EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(Links, HandPointerOnlyWithCtrlOverALink) {
  input_->setFocus();
  QWidget* viewport = input_->viewport();
  // Builds the event by hand because QTest::mouseMove takes no keyboard modifiers. sendEvent
  // delivers it before returning, so the cursor read next is already the result of this move.
  auto moveTo = [viewport](QPoint at, Qt::KeyboardModifiers modifiers) {
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     modifiers);
    QCoreApplication::sendEvent(viewport, &move);
    return viewport->cursor().shape();
  };
  const QPoint link = PointAt(input_, kWww + 3);
  EXPECT_NE(moveTo(link, Qt::NoModifier), Qt::PointingHandCursor);
  EXPECT_EQ(moveTo(link, Qt::ControlModifier), Qt::PointingHandCursor);
  EXPECT_NE(moveTo(PointAt(input_, 1), Qt::ControlModifier), Qt::PointingHandCursor);
  output_->setFocus();  // not while another editor has the focus
  EXPECT_NE(moveTo(link, Qt::ControlModifier), Qt::PointingHandCursor);
}

// A link follows an edit of its line: typed away, it is drawn plain; typed back, a link again.
TEST_F(Links, ALinkFollowsTheEditsOfItsLine) {
  // Makes sure there is a link to lose; without it the check after the edit could pass for the
  // wrong reason.
  ASSERT_TRUE(FormatAt(input_, kWww + 3).fontUnderline());
  input_->setFocus();
  input_->SetSelection({0, kWww + 3}, {0, kWww + 4});  // the last w of www
  QTest::keyClick(input_, Qt::Key_X);
  // One character replaced one, so column 11 is still the same letter of the address and can be
  // compared with the other pane.
  EXPECT_FALSE(FormatAt(input_, kWww + 5).fontUnderline());
  EXPECT_TRUE(FormatAt(output_, kWww + 5).fontUnderline()) << "the other pane's line is its own";
  input_->Undo();
  EXPECT_TRUE(FormatAt(input_, kWww + 5).fontUnderline());
}

TEST_F(Links, StandInsAreDrawnApart) {
  SetLines(input_, {std::string("a\x1B"
                                "b",
                                3)});
  EXPECT_TRUE(FormatAt(input_, 1).background().style() != Qt::NoBrush);
  EXPECT_TRUE(FormatAt(input_, 0).background().style() == Qt::NoBrush);
}

}  // namespace
